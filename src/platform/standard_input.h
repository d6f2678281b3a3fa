// Standard input as the source of a run's parameters: whether it can carry
// them, and reading it with a limit and a deadline, so that an input the
// starting process never closes cannot hold the run.
#ifndef VELOTRIX_PLATFORM_STANDARD_INPUT_H_
#define VELOTRIX_PLATFORM_STANDARD_INPUT_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace velotrix {

// True when standard input is a pipe, a socket or a regular file (on
// Windows a pipe, sockets included, or a disk file): what a monitor passes
// a run's parameters through. False for a terminal and every other
// character device (/dev/null, /dev/zero; on Windows a console or NUL), for
// anything else (a directory) and for none: a person, not a monitor, started
// the run, and nothing is read.
bool standard_input_carries_parameters();

// Reads standard input up to its end, at most `limit` bytes, waiting no
// longer than `wait` for the end: what arrived by then is the result. An
// input that cannot be read (none, closed, a directory) gives what was read
// before the failure, so usually nothing.
std::string read_standard_input(std::size_t limit, std::chrono::milliseconds wait);

#if !defined(_WIN32)
// The same for the open descriptor `descriptor`.
bool descriptor_carries_parameters(int descriptor);
std::string read_descriptor(int descriptor, std::size_t limit, std::chrono::milliseconds wait);
#endif

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_STANDARD_INPUT_H_
