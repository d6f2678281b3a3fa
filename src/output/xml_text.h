// Variable texts inside an XML document. The documents carry no encoding
// declaration, so they are UTF-8 to the monitor; the texts the sensor reads
// (profiles, arguments, the trace file, the SAP system's answers) are bytes
// of Windows-1252, the code page of the probe's profiles.
#ifndef VELOTRIX_OUTPUT_XML_TEXT_H_
#define VELOTRIX_OUTPUT_XML_TEXT_H_

#include <string>
#include <string_view>

namespace velotrix {

// A variable text made safe for an XML document: "&", "<" and ">" as
// entities, each control byte but TAB as "?", and each 8-bit byte as the
// UTF-8 form of its Windows-1252 character. The five bytes Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become "?".
std::string xml_text(std::string_view text);

// The same for a text already in UTF-8 (a Windows path a message names):
// its characters kept, a C1 control or a byte that starts no whole UTF-8
// character as "?".
std::string xml_utf8_text(std::string_view text);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_XML_TEXT_H_
