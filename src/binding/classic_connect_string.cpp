#include "binding/classic_connect_string.h"

namespace velotrix {

namespace {

bool needs_quotes(std::string_view value) {
  return value.find(' ') != std::string_view::npos;
}

}  // namespace

std::size_t connect_word_length(std::string_view key, std::string_view value) {
  const std::size_t quotes = needs_quotes(value) ? 2 : 0;
  return 1 + key.size() + 1 + value.size() + quotes;  // separator, '=', quotes
}

void append_connect_word(std::string_view key, std::string_view value, std::string* text) {
  if (!text->empty()) text->push_back(' ');
  text->append(key).push_back('=');
  if (!needs_quotes(value)) {
    text->append(value);
    return;
  }
  text->push_back('"');
  text->append(value).push_back('"');
}

}  // namespace velotrix
