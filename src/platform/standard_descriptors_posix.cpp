// The standard descriptors on POSIX systems: the lowest free number is the
// next one open() hands out, so a closed 0, 1 or 2 would go to the first
// file or socket of the run.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/standard_descriptors.h"

namespace velotrix {

namespace {

bool is_closed(int descriptor) {
  return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// The null device opened on exactly `descriptor`, which is closed.
void take(int descriptor, int direction) {
  const int opened = open("/dev/null", direction);
  if (opened < 0 || opened == descriptor) return;
  // The lower ones are open, so the open gets `descriptor`; should it not,
  // the descriptor is moved there.
  dup2(opened, descriptor);
  close(opened);
}

}  // namespace

void take_closed_standard_descriptors() {
  if (is_closed(STDIN_FILENO)) take(STDIN_FILENO, O_WRONLY);
  if (is_closed(STDOUT_FILENO)) take(STDOUT_FILENO, O_RDONLY);
  if (is_closed(STDERR_FILENO)) take(STDERR_FILENO, O_RDONLY);
}

}  // namespace velotrix
