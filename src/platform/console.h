// Standard output, the sensor's one channel to the monitor, and the end of
// the process. Standard output is a text stream: on Windows each "\n"
// reaches the monitor as CR LF. Writes of different threads never
// interleave: each write, and each block under a StdoutHold, goes out whole.
#ifndef VELOTRIX_PLATFORM_CONSOLE_H_
#define VELOTRIX_PLATFORM_CONSOLE_H_

#include <string_view>

// Writes the text to standard output as it stands.
void write_stdout(std::string_view text);

// Flushes standard output; true when everything written so far reached it.
bool stdout_intact();

// Keeps standard output to the calling thread for the hold's scope: other
// threads' writes wait, so a block of lines goes out whole.
class StdoutHold {
 public:
  StdoutHold();
  ~StdoutHold();
  StdoutHold(const StdoutHold&) = delete;
  StdoutHold& operator=(const StdoutHold&) = delete;
};

// Flushes standard output and ends the process with `status`. Called by
// main, and by the RFC library's error callback, which cannot return.
[[noreturn]] void end_process(int status);

// Flushes standard output and ends the process at once with `status`,
// keeping standard output so that no other thread writes after it, and
// without the exit handlers: another thread may still be inside the RFC
// library. For the end of a run at its deadline.
[[noreturn]] void end_process_now(int status);

#endif  // VELOTRIX_PLATFORM_CONSOLE_H_
