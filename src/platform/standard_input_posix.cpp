// Standard input on POSIX systems: each read waits in poll() for what is
// left of the wait, so a pipe whose writer never closes it ends the read
// when the wait is over; the descriptor's own mode is left alone, since its
// open file may be shared with the process that started the run.
#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/standard_input.h"

namespace velotrix {

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds left until `until`, rounded up; 0 once it has come.
int milliseconds_left(Clock::time_point until) {
  const auto left = until - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits until the descriptor has something to read (its end included):
// false when the wait is over first or the descriptor cannot be polled.
bool readable_by(int descriptor, Clock::time_point until) {
  for (;;) {
    pollfd wanted{descriptor, POLLIN, 0};
    const int ready = poll(&wanted, 1, milliseconds_left(until));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

bool descriptor_carries_parameters(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISREG(status.st_mode);
}

bool standard_input_carries_parameters() {
  return descriptor_carries_parameters(STDIN_FILENO);
}

std::string read_descriptor(int descriptor, std::size_t limit, std::chrono::milliseconds wait) {
  const Clock::time_point until = Clock::now() + wait;
  std::string text;
  std::array<char, 1024> buffer;
  while (text.size() < limit) {
    if (!readable_by(descriptor, until)) break;
    const std::size_t wanted = std::min(buffer.size(), limit - text.size());
    const ssize_t got = read(descriptor, buffer.data(), wanted);
    if (got == 0) break;  // the end
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return text;
}

std::string read_standard_input(std::size_t limit, std::chrono::milliseconds wait) {
  return read_descriptor(STDIN_FILENO, limit, wait);
}

}  // namespace velotrix
