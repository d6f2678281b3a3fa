/*
 * Turns texts into characters and characters into JSON strings. The two readers, one for
 * Windows-1252 and one for UTF-8, give the same kind of character string, which json_string() cuts
 * and escapes and utf8_of_characters() writes out plain.
 */
#include "output/json_text.h"

#include "output/utf8.h"
#include "platform/windows_1252.h"

namespace velotrix {

namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Two hex digits are enough because is_control() lets through nothing above 0x9F: U+0085 gives "8"
// and "5". A code above 0xFF would lose its upper digits.
void append_escape(char32_t c, std::string* out) {
  constexpr char kHex[] = "0123456789abcdef";
  *out += "\\u00";
  *out += kHex[(c >> 4) & 0xF];
  *out += kHex[c & 0xF];
}

}  // namespace

std::u32string characters_of_windows_1252(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    characters += windows_1252_defines(byte) ? windows_1252_character(byte) : U'?';
  }
  return characters;
}

std::u32string characters_of_utf8(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  while (!text.empty()) {
    char32_t code = 0;
    const std::size_t length = utf8_character(text, &code);
    if (length == 0) {
      characters += U'?';
      // Dropping a single byte lets reading resume at the next one, so a surrogate half of three
      // bytes gives three question marks.
      text.remove_prefix(1);
      continue;
    }
    characters += code;
    text.remove_prefix(length);
  }
  return characters;
}

std::string utf8_of_characters(std::u32string_view characters) {
  std::string utf8;
  utf8.reserve(characters.size());
  for (const char32_t c : characters) append_utf8(c, &utf8);
  return utf8;
}

std::string json_string(std::u32string_view characters, std::size_t limit) {
  // substr() clamps the limit to the length, so the default npos keeps the whole text.
  const std::u32string_view kept = characters.substr(0, limit);
  std::string json = "\"";
  json.reserve(kept.size() + 2);
  for (const char32_t c : kept) {
    if (c == U'"' || c == U'\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (is_control(c)) {
      append_escape(c, &json);
    } else {
      append_utf8(c, &json);
    }
  }
  json += '"';
  return json;
}

}  // namespace velotrix
