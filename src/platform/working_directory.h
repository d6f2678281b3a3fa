// The run's working directory: entering a directory given as the system
// names it (see shared_library.h's NativePath), and testing that the run can
// create files there, where the RFC library's trace, the destination file
// and the diagnostic log go.
#ifndef VELOTRIX_PLATFORM_WORKING_DIRECTORY_H_
#define VELOTRIX_PLATFORM_WORKING_DIRECTORY_H_

#include "platform/shared_library.h"

namespace velotrix {

// Makes `directory` the working directory; false when it cannot be entered.
bool enter_directory(const NativePath& directory);

// True when the run may create files in the working directory: on POSIX
// systems its write and search permission for the process's own account
// (a read-only file system counts as not writable); on Windows a file made
// there and deleted at once, which tests the directory's access control
// list as it applies to the process.
bool working_directory_writable();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_WORKING_DIRECTORY_H_
