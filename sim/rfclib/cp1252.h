// Windows-1252 bytes to UTF-16 and back: the wire carries 8-bit texts, the
// NetWeaver interface UTF-16 ones.
#ifndef VELOTRIX_SIM_RFCLIB_CP1252_H_
#define VELOTRIX_SIM_RFCLIB_CP1252_H_

#include <string>
#include <string_view>

namespace standin {

// Every byte has a code unit: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of their value.
std::u16string utf16_of_cp1252(std::string_view bytes);

// The code unit of one byte, by the same rule.
char16_t utf16_unit_of_cp1252(char byte);

// The byte of one code unit; false when it has none.
bool cp1252_byte_of(char16_t unit, char& byte);

// True when `text` is `bytes` in UTF-16, unit for byte; nothing is converted.
bool utf16_equals_cp1252(std::u16string_view text, std::string_view bytes);

// False when a code unit has no Windows-1252 byte (`bytes` is then
// incomplete).
bool cp1252_of_utf16(std::u16string_view text, std::string& bytes);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_CP1252_H_
