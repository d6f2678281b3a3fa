// The one output buffer, the run-wide output dialect, the four pieces that
// frame a document in each dialect, and the error document.
#ifndef VELOTRIX_OUTPUT_DOCUMENT_H_
#define VELOTRIX_OUTPUT_DOCUMENT_H_

#include <string>
#include <string_view>

extern std::string output_buffer;
// One of "EXEXML", "Quillon", "Brackett", "Vestral", "Plinset".
extern std::string output_dialect;

// The dialect named by `value` in any case, or empty when it names none.
std::string dialect_named(std::string_view value);

// True for the three dialects that write the monitor's XML.
bool xml_dialect();

// A variable text made safe for an XML document: "&", "<" and ">" as
// entities, each control byte but TAB as "?". 8-bit bytes pass unchanged.
std::string xml_text(std::string_view text);

// Appends a variable text to the buffer: escaped in the XML dialects,
// unchanged in the line dialects.
void append_text(std::string_view text);

// Replaces the buffer with the error document for `message`.
void build_error_document(std::string_view message);

void doc_header();      // replaces the buffer with the dialect's header
void doc_text_open();   // appends the opening of the text element
void doc_text_close();  // appends its closing (Vestral with "CH=": empties the buffer)
void doc_footer();      // appends the dialect's footer

#endif  // VELOTRIX_OUTPUT_DOCUMENT_H_
