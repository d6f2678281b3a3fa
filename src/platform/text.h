// Small text helpers every layer shares: ASCII case, and numbers read the
// way the C library's atoi reads them.
#ifndef VELOTRIX_PLATFORM_TEXT_H_
#define VELOTRIX_PLATFORM_TEXT_H_

#include <string>
#include <string_view>

namespace velotrix {

// The text with the letters a to z in upper case; other bytes unchanged.
std::string upper_ascii(std::string_view text);

// True when `a` and `b` are equal once a to z are taken as A to Z.
bool same_ignoring_case(std::string_view a, std::string_view b);

// A decimal whole number read like atoi: leading white space and a sign
// allowed, reading stops at the first other character, no digits read as 0.
// A value beyond the range of int stops at its limit.
int decimal_value(std::string_view text);

// Every ':' of the text as a blank.
std::string colons_to_blanks(std::string_view text);

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_TEXT_H_
