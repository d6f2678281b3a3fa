#include "output/xml_text.h"

#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// Appends the UTF-8 form of `code`, a character from U+0080 to U+FFFF.
void append_utf8(char32_t code, std::string* out) {
  if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  *out += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

std::string xml_text(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      safe += "&amp;";
    } else if (c == '<') {
      safe += "&lt;";
    } else if (c == '>') {
      safe += "&gt;";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      safe += '?';
    } else if (byte < 0x80) {
      safe += c;
    } else if (windows_1252_defines(byte)) {
      append_utf8(windows_1252_character(byte), &safe);
    } else {
      safe += '?';
    }
  }
  return safe;
}

}  // namespace velotrix
