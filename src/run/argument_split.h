// The parameters a start without arguments reads from standard input, split
// into arguments the way the Microsoft C runtime splits a program's command
// line, so that a Parameters text gives the same arguments there as on the
// command line of a sensor that passes them so.
#ifndef VELOTRIX_RUN_ARGUMENT_SPLIT_H_
#define VELOTRIX_RUN_ARGUMENT_SPLIT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velotrix {

// The most bytes of parameters standard input may hold.
inline constexpr std::size_t kLongestInputParameters = 4096;

// Splits `text` into arguments: blanks and tabs separate them; a double
// quote opens or closes a quoted part, in which blanks and tabs are kept,
// and is removed; inside a quoted part two double quotes are one literal
// double quote. Backslashes are literal except before a double quote: 2n of
// them and a quote give n backslashes and the quote's usual meaning, 2n + 1
// give n backslashes and a literal quote. An open quote at the end closes
// there.
std::vector<std::string> split_arguments(std::string_view text);

// What standard input said, as arguments.
struct InputArguments {
  bool too_long = false;  // more than kLongestInputParameters bytes: no arguments
  std::vector<std::string> arguments;
};

// The arguments of what was read from standard input: the text ends at its
// first NUL byte (a command line cannot hold one), a trailing line end (LF,
// CR LF or a CR alone) is dropped, and the rest is split as above.
InputArguments input_arguments(std::string_view input);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_ARGUMENT_SPLIT_H_
