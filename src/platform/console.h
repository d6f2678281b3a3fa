// Standard output, the sensor's one channel to the monitor, and the end of
// the process. Standard output is a text stream: on Windows each "\n"
// reaches the monitor as CR LF.
#ifndef VELOTRIX_PLATFORM_CONSOLE_H_
#define VELOTRIX_PLATFORM_CONSOLE_H_

#include <string_view>

// Writes the text to standard output as it stands.
void write_stdout(std::string_view text);

// Flushes standard output and ends the process with `status`.
[[noreturn]] void end_process(int status);

#ifdef VELOTRIX_FUZZ_BUILD
// Fuzz builds only: a hook that end_process() calls after flushing, in place
// of ending the process, so that a fuzz target can take a reader's end of the
// run as one outcome of its input. The hook must not return (it throws).
using EndProcessHook = void (*)(int status);
void set_end_process_hook(EndProcessHook hook);
#endif

#endif  // VELOTRIX_PLATFORM_CONSOLE_H_
