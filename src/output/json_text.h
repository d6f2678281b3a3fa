// Texts inside a JSON document (the ScriptV2 dialect). A JSON document is
// UTF-8; the texts the sensor reads are bytes of Windows-1252, taken as
// characters the way the XML documents take them, and a few texts are
// already UTF-8. A text is held as characters so that a limit counts
// characters and a cut never splits a character or an escape.
#ifndef VELOTRIX_OUTPUT_JSON_TEXT_H_
#define VELOTRIX_OUTPUT_JSON_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velotrix {

// Each byte as its Windows-1252 character; the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) as "?", as in XML.
std::u32string characters_of_windows_1252(std::string_view text);

// The characters of a UTF-8 text; each byte that starts no whole,
// shortest-form character as "?".
std::u32string characters_of_utf8(std::string_view text);

// The characters in UTF-8.
std::string utf8_of_characters(std::u32string_view characters);

// The JSON string of at most `limit` of the characters, quotes included:
// '"' and '\' escaped with a backslash, each control character (U+0000 to
// U+001F, U+007F to U+009F) as \u00XX, every other character in UTF-8.
std::string json_string(std::u32string_view characters, std::size_t limit = std::u32string::npos);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_JSON_TEXT_H_
