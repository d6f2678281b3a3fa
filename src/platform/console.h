// Standard output, the sensor's one channel to the monitor, and the end of
// the process. Standard output is a text stream: on Windows each "\n"
// reaches the monitor as CR LF.
#ifndef VELOTRIX_PLATFORM_CONSOLE_H_
#define VELOTRIX_PLATFORM_CONSOLE_H_

#include <string_view>

// Writes the text to standard output as it stands.
void write_stdout(std::string_view text);

// Flushes standard output and ends the process with `status`. Called by
// main, and by the RFC library's error callback, which cannot return.
[[noreturn]] void end_process(int status);

#endif  // VELOTRIX_PLATFORM_CONSOLE_H_
