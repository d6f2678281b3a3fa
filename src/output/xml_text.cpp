#include "output/xml_text.h"

#include "platform/windows_1252.h"

namespace velotrix {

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

namespace {

// The length of the UTF-8 character at the start of `text` and its code;
// 0 when no whole, shortest-form character starts there.
std::size_t utf8_character(std::string_view text, char32_t* code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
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
    value = (value << 6) | (next & 0x3F);
  }
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return 0;
  }
  *code = value;
  return length;
}

}  // namespace

std::string xml_utf8_text(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      safe += xml_text(text.substr(0, 1));
      text.remove_prefix(1);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = utf8_character(text, &code);
    if (length == 0) {
      safe += '?';
      text.remove_prefix(1);
      continue;
    }
    if (code < 0xA0) {
      safe += '?';  // a C1 control, as an undefined byte of the code page shows
    } else {
      safe += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return safe;
}

}  // namespace velotrix
