#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "platform/standard_descriptors.h"

namespace velotrix {

namespace {

// What a child found wrong, as its exit status (0: nothing).
enum Finding : int {
  kNothingWrong = 0,
  kStillClosed = 10,
  kNotTheNullDevice = 20,
  kUsable = 30,
  kOthersChanged = 40,
  kNewFileTookIt = 50,
};

bool on_null_device(int descriptor) {
  struct stat null_device;
  struct stat taken;
  return stat("/dev/null", &null_device) == 0 && fstat(descriptor, &taken) == 0 &&
         taken.st_rdev == null_device.st_rdev && S_ISCHR(taken.st_mode);
}

// A use in the direction of the descriptor fails as it does on a closed one.
bool fails_like_closed(int descriptor) {
  char byte = 'x';
  const ssize_t used =
      descriptor == STDIN_FILENO ? read(descriptor, &byte, 1) : write(descriptor, &byte, 1);
  return used == -1 && errno == EBADF;
}

// In a child: closes `closed`, takes the standard descriptors, and checks them.
int check_in_child(std::initializer_list<int> closed) {
  struct stat before[3];
  for (int d = 0; d < 3; ++d) fstat(d, &before[d]);
  for (int d : closed) close(d);
  take_closed_standard_descriptors();
  for (int d : closed) {
    if (fcntl(d, F_GETFD) == -1) return kStillClosed + d;
    if (!on_null_device(d)) return kNotTheNullDevice + d;
    if (!fails_like_closed(d)) return kUsable + d;
  }
  for (int d = 0; d < 3; ++d) {
    bool was_closed = false;
    for (int c : closed) was_closed = was_closed || c == d;
    struct stat now;
    if (!was_closed &&
        (fstat(d, &now) != 0 || now.st_ino != before[d].st_ino || now.st_dev != before[d].st_dev)) {
      return kOthersChanged + d;
    }
  }
  const int file = open("/dev/null", O_RDONLY);
  if (file < 3) return kNewFileTookIt;
  return kNothingWrong;
}

int status_of_child(std::initializer_list<int> closed) {
  const pid_t child = fork();
  if (child == 0) _exit(check_in_child(closed));
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandardDescriptors, ClosedOnesAreTakenAndStillFailOthersStayAsTheyAre) {
  const std::initializer_list<int> cases[] = {{}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const std::initializer_list<int>& closed : cases) {
    std::string named;
    for (int d : closed) named += std::to_string(d) + " ";
    EXPECT_EQ(status_of_child(closed), kNothingWrong) << "closed: " << named;
  }
}

}  // namespace

}  // namespace velotrix
