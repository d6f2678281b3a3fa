/*
 * Makes variable texts fit for XML, from Windows-1252 or from UTF-8. Both ways share the rules for
 * ASCII, as xml_utf8_text() hands such bytes to xml_text().
 */
#include "output/xml_text.h"

#include "output/utf8.h"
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

std::string xml_utf8_text(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      // One byte at a time is enough, since a byte below 0x80 is never part of a longer UTF-8
      // character.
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
      // The bytes are copied as they stand; the decoded code serves only to find C1 controls.
      safe += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return safe;
}

}  // namespace velotrix
