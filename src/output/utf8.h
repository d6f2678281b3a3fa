// Reading UTF-8: the one character at the start of a text, for the texts the
// sensor already holds in UTF-8 (a Windows path a message names).
#ifndef VELOTRIX_OUTPUT_UTF8_H_
#define VELOTRIX_OUTPUT_UTF8_H_

#include <cstddef>
#include <string_view>

namespace velotrix {

// The length of the UTF-8 character at the start of `text` and its code;
// 0 when no whole, shortest-form character starts there (a surrogate half
// or a code above U+10FFFF included).
std::size_t utf8_character(std::string_view text, char32_t* code);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_UTF8_H_
