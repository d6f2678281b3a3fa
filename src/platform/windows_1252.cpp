#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// The characters of 0x80 to 0x9F; 0 for the bytes the code page leaves
// undefined. Every other byte's character has the byte's value.
constexpr char16_t kFrom0x80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

constexpr unsigned char kFirstMapped = 0x80;
constexpr unsigned char kLastMapped = 0x9F;

bool in_mapped_range(char32_t value) {
  return value >= kFirstMapped && value <= kLastMapped;
}

}  // namespace

bool windows_1252_defines(unsigned char byte) {
  return !in_mapped_range(byte) || kFrom0x80[byte - kFirstMapped] != 0;
}

char16_t windows_1252_character(unsigned char byte) {
  if (!in_mapped_range(byte)) return byte;
  const char16_t character = kFrom0x80[byte - kFirstMapped];
  return character != 0 ? character : byte;
}

char windows_1252_byte(char32_t character) {
  if (character <= 0xFF && !in_mapped_range(character)) return static_cast<char>(character);
  if (in_mapped_range(character)) {
    // A control character of 0x80 to 0x9F stands for its byte only where the
    // code page leaves that byte undefined.
    const auto byte = static_cast<unsigned char>(character);
    return windows_1252_defines(byte) ? '?' : static_cast<char>(byte);
  }
  for (unsigned index = 0; index < sizeof kFrom0x80 / sizeof kFrom0x80[0]; ++index) {
    if (kFrom0x80[index] == character) return static_cast<char>(kFirstMapped + index);
  }
  return '?';
}

std::u16string utf16_from_windows_1252(std::string_view text) {
  std::u16string converted;
  converted.reserve(text.size());
  for (const char c : text) converted += windows_1252_character(static_cast<unsigned char>(c));
  return converted;
}

std::string windows_1252_from_utf16(std::u16string_view text) {
  std::string converted;
  converted.reserve(text.size());
  for (const char16_t unit : text) converted += windows_1252_byte(unit);
  return converted;
}

namespace {

bool high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}

bool low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

void append_utf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string utf8_from_windows_1252(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text)
    append_utf8(windows_1252_character(static_cast<unsigned char>(c)), &utf8);
  return utf8;
}

std::string utf8_from_utf16(std::u16string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (high_surrogate(unit) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
      const char32_t code = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      append_utf8(code, &utf8);
      ++i;
    } else if (high_surrogate(unit) || low_surrogate(unit)) {
      utf8 += '?';
    } else {
      append_utf8(unit, &utf8);
    }
  }
  return utf8;
}

}  // namespace velotrix
