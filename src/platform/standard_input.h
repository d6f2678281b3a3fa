// Standard input as the source of a run's parameters: whether it is a
// terminal, and reading it with a limit and a deadline, so that an input the
// starting process never closes cannot hold the run.
#ifndef VELOTRIX_PLATFORM_STANDARD_INPUT_H_
#define VELOTRIX_PLATFORM_STANDARD_INPUT_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace velotrix {

// True when standard input is a terminal (on Windows a console, or another
// character device such as NUL): a person, not a monitor, started the run.
bool standard_input_is_terminal();

// Reads standard input up to its end, at most `limit` bytes, waiting no
// longer than `wait` for the end: what arrived by then is the result. An
// input that cannot be read (none, closed, a directory) gives what was read
// before the failure, so usually nothing.
std::string read_standard_input(std::size_t limit, std::chrono::milliseconds wait);

#if !defined(_WIN32)
// The same for the open descriptor `descriptor`.
std::string read_descriptor(int descriptor, std::size_t limit, std::chrono::milliseconds wait);
#endif

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_STANDARD_INPUT_H_
