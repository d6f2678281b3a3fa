// The working directory on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include "platform/working_directory.h"

namespace velotrix {

bool enter_directory(const NativePath& directory) {
  return !directory.empty() && chdir(directory.c_str()) == 0;
}

bool working_directory_writable() {
  return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace velotrix
