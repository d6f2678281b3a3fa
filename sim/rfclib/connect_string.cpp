#include "sim/rfclib/connect_string.h"

#include <iterator>

namespace standin {

namespace {

constexpr std::string_view kKeys[] = {"CLIENT", "USER", "PASSWD", "LANG", "DEST", "LCHECK"};
constexpr std::size_t kKeyCount = std::size(kKeys);
constexpr std::size_t kDestination = 4;

// The index of a key in kKeys, kKeyCount for an unknown one.
std::size_t key_index(std::string_view key) {
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    if (kKeys[i] == key) return i;
  }
  return kKeyCount;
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
  bool seen[kKeyCount] = {};
  std::string logon_check = "1";
  std::string* const fields[kKeyCount] = {&parsed.client,   &parsed.user,        &parsed.password,
                                          &parsed.language, &parsed.destination, &logon_check};
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t eq = text.find('=', pos);
    const std::size_t blank = text.find(' ', pos);
    if (eq == std::string_view::npos || eq > blank) return false;  // a word without '='
    const std::size_t key = key_index(text.substr(pos, eq - pos));
    if (key == kKeyCount || seen[key]) return false;
    seen[key] = true;
    std::string_view value;
    if (!take_value(text, eq + 1, value, pos)) return false;
    fields[key]->assign(value);
  }
  if (logon_check != "0" && logon_check != "1") return false;
  parsed.has_destination = seen[kDestination];
  parsed.logon_check = logon_check == "1";
  return true;
}

}  // namespace standin
