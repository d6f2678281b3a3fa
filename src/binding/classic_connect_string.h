// The connect string of the classic library's RfcOpenEx: blank-separated
// KEY=VALUE words, a value that holds a blank written in double quotes.
#ifndef VELOTRIX_BINDING_CLASSIC_CONNECT_STRING_H_
#define VELOTRIX_BINDING_CLASSIC_CONNECT_STRING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velotrix {

// The length of the word KEY=VALUE, so that a caller can reserve the
// whole string before it appends (a password then leaves no copy behind
// in a buffer given back on growth).
std::size_t connect_word_length(std::string_view key, std::string_view value);

// Appends the word KEY=VALUE to `text`, after a blank unless `text` is
// empty; a value holding a blank goes in double quotes.
void append_connect_word(std::string_view key, std::string_view value, std::string* text);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_CLASSIC_CONNECT_STRING_H_
