// The process's own environment, as the libraries it loads read it: setting
// a variable for them, naming a file of the working directory by its full
// path, and the process's id.
#ifndef VELOTRIX_PLATFORM_ENVIRONMENT_H_
#define VELOTRIX_PLATFORM_ENVIRONMENT_H_

#include <string>
#include <string_view>

namespace velotrix {

// Sets `name` to `value` in this process's environment, where a library's
// getenv() and, on Windows, GetEnvironmentVariable() find it. False when
// the system refused.
bool set_environment_variable(const char* name, const std::string& value);

// The full path of the file `name` in the working directory, as the
// system's C library names it (on Windows in the ANSI code page). False
// when the working directory cannot be named so. On POSIX systems a `name`
// that is a full path already (a file of the run's private directory) is
// the host's name for it, as the file functions take it (host_path).
bool working_directory_file(std::string_view name, std::string* path);

// The running process's id: no other process running at the same time has it.
unsigned long process_id();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_ENVIRONMENT_H_
