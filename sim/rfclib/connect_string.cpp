#include "sim/rfclib/connect_string.h"

namespace standin {

namespace {

// The field of `parsed` a key names, or null for an unknown key.
std::string* field_for(std::string_view key, ConnectString& parsed) {
  if (key == "CLIENT") return &parsed.client;
  if (key == "USER") return &parsed.user;
  if (key == "PASSWD") return &parsed.password;
  if (key == "LANG") return &parsed.language;
  if (key == "DEST") return &parsed.destination;
  return nullptr;
}

// The value that starts at `start`: up to the next blank, or, when it
// starts with a double quote, up to the next one, blanks included; the
// closing quote must end the word. `next` is where the following word may
// start. False for a quote that is not closed or not followed by a blank.
bool take_value(std::string_view text, std::size_t start, std::string_view& value,
                std::size_t& next) {
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    if (close == std::string_view::npos) return false;
    next = close + 1;
    if (next < text.size() && text[next] != ' ') return false;
    value = text.substr(start + 1, close - start - 1);
    return true;
  }
  std::size_t end = text.find(' ', start);
  if (end == std::string_view::npos) end = text.size();
  value = text.substr(start, end - start);
  next = end;
  return true;
}

}  // namespace

bool parse_connect_string(std::string_view text, ConnectString& parsed) {
  parsed = ConnectString{};
  bool seen[5] = {false, false, false, false, false};
  std::string* const fields[5] = {&parsed.client, &parsed.user, &parsed.password, &parsed.language,
                                  &parsed.destination};
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t eq = text.find('=', pos);
    const std::size_t blank = text.find(' ', pos);
    if (eq == std::string_view::npos || eq > blank) return false;  // a word without '='
    std::string* field = field_for(text.substr(pos, eq - pos), parsed);
    if (field == nullptr) return false;
    for (int i = 0; i < 5; ++i) {
      if (fields[i] != field) continue;
      if (seen[i]) return false;
      seen[i] = true;
    }
    std::string_view value;
    if (!take_value(text, eq + 1, value, pos)) return false;
    field->assign(value);
  }
  parsed.has_destination = seen[4];
  return true;
}

}  // namespace standin
