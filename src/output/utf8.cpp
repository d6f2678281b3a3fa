/*
 * Decodes one UTF-8 character: the lead byte gives the length, the following bytes add six bits
 * each, and the finished code is checked last.
 */
#include "output/utf8.h"

namespace velotrix {

std::size_t utf8_character(std::string_view text, char32_t* code) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are refused with the stray
  // continuation bytes.
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // For CE A9: 0x0E shifted by six is 0x380, and 0x29 makes it 0x3A9.
    value = (value << 6) | (next & 0x3F);
  }
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return 0;
  }
  *code = value;
  return length;
}

}  // namespace velotrix
