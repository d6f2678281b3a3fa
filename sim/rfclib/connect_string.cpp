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
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;
    const std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) return false;
    std::string* field = field_for(word.substr(0, eq), parsed);
    if (field == nullptr) return false;
    for (int i = 0; i < 5; ++i) {
      if (fields[i] != field) continue;
      if (seen[i]) return false;
      seen[i] = true;
    }
    field->assign(word.substr(eq + 1));
  }
  parsed.has_destination = seen[4];
  return true;
}

}  // namespace standin
