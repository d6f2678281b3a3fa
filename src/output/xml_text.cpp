#include "output/xml_text.h"

namespace {

// The characters of Windows-1252 for 0x80 to 0x9F; 0 for the bytes it leaves
// undefined. From 0xA0 on, a byte's character has the byte's value.
constexpr char16_t kCp1252From0x80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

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
    } else if (byte >= 0xA0) {
      append_utf8(byte, &safe);
    } else if (const char16_t code = kCp1252From0x80[byte - 0x80]; code != 0) {
      append_utf8(code, &safe);
    } else {
      safe += '?';
    }
  }
  return safe;
}
