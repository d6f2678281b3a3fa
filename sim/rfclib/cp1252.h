// Windows-1252 bytes to UTF-16 and back: the wire carries 8-bit texts, the
// NetWeaver interface UTF-16 ones.
#ifndef VELOTRIX_SIM_RFCLIB_CP1252_H_
#define VELOTRIX_SIM_RFCLIB_CP1252_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace standin {

// Every byte has a code unit: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of their value.
std::u16string utf16_of_cp1252(std::string_view bytes);

// The code unit of a byte, and the byte of a code unit (false when it has
// none), for any value; the inline functions below take ASCII on their own
// and leave the rest of the code page to these.
char16_t utf16_unit_of_high_cp1252(unsigned char byte);
bool cp1252_byte_of_high(char16_t unit, char& byte);

// The code unit of one byte, by the same rule.
inline char16_t utf16_unit_of_cp1252(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b < 0x80 ? char16_t{b} : utf16_unit_of_high_cp1252(b);
}

// The byte of one code unit; false when it has none.
inline bool cp1252_byte_of(char16_t unit, char& byte) {
  if (unit >= 0x80) return cp1252_byte_of_high(unit, byte);
  byte = static_cast<char>(unit);
  return true;
}

// True when `text` is `bytes` in UTF-16, unit for byte; nothing is converted.
inline bool utf16_equals_cp1252(std::u16string_view text, std::string_view bytes) {
  if (text.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != utf16_unit_of_cp1252(bytes[i])) return false;
  }
  return true;
}

// False when a code unit has no Windows-1252 byte (`bytes` is then
// incomplete).
bool cp1252_of_utf16(std::u16string_view text, std::string& bytes);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_CP1252_H_
