// The arguments a run starts with: those of its command line, or, for a
// start without any whose standard input is a pipe, a socket or a regular
// file (the monitor's Script v2 sensor passes its Parameters text so), those
// read from standard input.
#ifndef VELOTRIX_RUN_START_ARGUMENTS_H_
#define VELOTRIX_RUN_START_ARGUMENTS_H_

#include <chrono>
#include <string>
#include <vector>

namespace velotrix {

// How long a start waits for the end of its standard input: an input the
// starting process never closes holds the run no longer.
inline constexpr std::chrono::milliseconds kInputWait{5000};

struct StartArguments {
  std::vector<std::string> arguments;  // argument 0 first
  bool from_standard_input = false;    // the arguments after argument 0 came from there
  bool too_long = false;               // standard input held more than its limit

  // The arguments as a C program gets them, valid while this value lives
  // unchanged; the last pointer is null.
  std::vector<char*> pointers();
};

// The command line's arguments; without any beyond argument 0 and with a
// standard input that carries parameters (standard_input_carries_parameters:
// a pipe, a socket or a regular file, never a terminal or /dev/null),
// standard input read to its end (at most kLongestInputParameters bytes, for
// at most kInputWait) and split as input_arguments() splits it.
StartArguments start_arguments(int argc, char** argv);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_START_ARGUMENTS_H_
