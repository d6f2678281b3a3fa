// Windows-1252, the code page of the probe's profiles and of the texts the
// sensor exchanges with SAP systems: its bytes as Unicode characters and
// back, and texts converted to and from UTF-16 one unit per byte.
#ifndef VELOTRIX_PLATFORM_WINDOWS_1252_H_
#define VELOTRIX_PLATFORM_WINDOWS_1252_H_

#include <string>
#include <string_view>

namespace velotrix {

// False for the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D), true for the others.
bool windows_1252_defines(unsigned char byte);

// The character of `byte`. The five undefined bytes give the control
// character of the same value (U+0081, ...), as Windows' own conversion
// does, so that every byte survives the way there and back.
char16_t windows_1252_character(unsigned char byte);

// The byte of `character`, the inverse of windows_1252_character(); '?' for
// a character the code page lacks.
char windows_1252_byte(char32_t character);

// Each byte as its character in UTF-16.
std::u16string utf16_from_windows_1252(std::string_view text);

// Each UTF-16 unit as its byte, so the text keeps its length: a character
// the code page lacks is '?', and each half of a surrogate pair too.
std::string windows_1252_from_utf16(std::u16string_view text);

// Appends the UTF-8 form of the character `code`.
void append_utf8(char32_t code, std::string* out);

// The text in UTF-8: each byte's character; or each UTF-16 character, a
// surrogate pair as one, a lone half as '?'.
std::string utf8_from_windows_1252(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_WINDOWS_1252_H_
