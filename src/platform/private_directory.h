// The run's private directory: where a run writes its own files (the trace,
// the diagnostic log, the classic library's copy of a destination file) when
// its program's directory, its working directory, takes none, such as a
// scripts volume mounted read-only. On POSIX systems it is a directory of
// the process's user under the system's temporary directory, one for each
// program directory:
//
//   <temporary directory>/velotrix-<user id>/<hash of the program directory>/
//
// Windows has none: there the program's directory must take the run's files.
#ifndef VELOTRIX_PLATFORM_PRIVATE_DIRECTORY_H_
#define VELOTRIX_PLATFORM_PRIVATE_DIRECTORY_H_

#include <string>

#include "platform/shared_library.h"
#include "platform/status.h"

namespace velotrix {

// Finds or makes the private directory of the program directory
// `program_directory`. Ok: `directory` is its path, ending in '/', as the
// file functions name files (platform/file.h). A failure's message says which
// directory could not be used and why, "/tmp/velotrix-65534/1a2b3c4d is a
// link", in the sensor's code page, with its UTF-8 form; on Windows the
// message is empty, and there is nothing more to say.
Status private_directory(const NativePath& program_directory, std::string* directory);

#if !defined(_WIN32)
// The system's temporary directory: $TMPDIR when it names an absolute path,
// else /tmp; without a '/' at its end (but "/" itself).
std::string temporary_directory();

// The name of a program directory's own directory below velotrix-<user id>:
// the 32-bit FNV-1a hash of the path's bytes, as it is given, in eight
// lowercase hexadecimal digits.
std::string program_directory_hash(const std::string& program_directory);

// private_directory() under the temporary directory `temporary` (a path as
// the file functions name it, without a '/' at its end but "/" itself). Each
// level that is missing is made with mode 0700. Each is used only when it is
// a directory, not a link, owned by the process's user, with no access for
// its group or others; the last one must take files as well.
Status private_directory_under(const std::string& temporary, const std::string& program_directory,
                               std::string* directory);
#endif

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_PRIVATE_DIRECTORY_H_
