// Standard output, the sensor's one channel to the monitor, the run's
// deadline, and the end of the process. Standard output is a text stream: on
// Windows each "\n" reaches the monitor as CR LF. Every write goes out at
// once, so that nothing waits in a buffer when the deadline ends the process.
#ifndef VELOTRIX_PLATFORM_CONSOLE_H_
#define VELOTRIX_PLATFORM_CONSOLE_H_

#include <chrono>
#include <string_view>

#include "platform/exit_status.h"

namespace velotrix {

// Writes the text to standard output as it stands, whole: the deadline
// never comes in the middle of a write.
void write_stdout(std::string_view text);

// True when everything written so far reached standard output.
bool stdout_intact();

// Keeps the deadline off for the hold's scope, so that a block of lines and
// the state it reports go out together. Holds nest.
class StdoutHold {
 public:
  StdoutHold();
  ~StdoutHold();
  StdoutHold(const StdoutHold&) = delete;
  StdoutHold& operator=(const StdoutHold&) = delete;
};

using SteadyTime = std::chrono::steady_clock::time_point;

// From `deadline` on, the deadline output (if any is set) is written and the
// process ends at once with its status, even while the program waits inside
// the RFC library: on Linux through an interval timer's signal, on Windows
// through a thread of its own. Armed once, as the process starts, and armed
// until the process has ended. Also catches a fault of the process (an access
// violation, a bus error, an illegal instruction, an arithmetic fault): the
// fault output is written and the process ends with its status, with no
// system error box and no debugger.
void arm_deadline(SteadyTime deadline);

// What the deadline writes, and the exit status it ends with; replaced by
// each call. Call under a StdoutHold, so that it matches what was written.
// A text the deadline cannot write whole ends with ExitStatus::kError.
void set_deadline_output(std::string_view text, ExitStatus status);

// Stands for the operation the run is in, in a fault output.
inline constexpr std::string_view kFaultOperation = "{operation}";

// What a fault writes, and the exit status it ends with; replaced by each
// call. The first kFaultOperation in `text` is replaced by the operation the
// run is in when the fault comes. Call under a StdoutHold.
void set_fault_output(std::string_view text, ExitStatus status);

// Names the library operation the run is about to enter, for a fault
// output. `operation` must live as long as the process (a literal).
void set_fault_operation(const char* operation);

// A file the run writes in passing and removes again (the temporary file of
// an atomic replacement, by its host path): should the deadline or a fault
// end the process meanwhile, it removes the file first. A path too long for
// the record is not kept. Empty: none any more.
void set_passing_file(std::string_view host_path);

// The run's whole document is written: from now on the deadline and a fault
// write nothing and end the process with `status`.
void finish_output(ExitStatus status);

// Writes the run's whole document and finishes the output with `status`, or
// with ExitStatus::kError when the document did not reach standard output
// whole. Returns the status it finished with.
ExitStatus write_final_output(std::string_view document, ExitStatus status);

// Flushes standard output and ends the process with `status`. Called by
// main, and by the RFC library's error callback, which cannot return. The
// deadline stays armed: code of the library that blocks while the process
// ends is cut off by it.
[[noreturn]] void end_process(ExitStatus status);

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_CONSOLE_H_
