// Files on POSIX systems: Windows paths mapped to host paths, and opens that
// never wait on a FIFO or a device.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/file.h"
#include "platform/file_os.h"

namespace velotrix {

std::string host_path(std::string_view windows_path) {
  std::string_view rest = windows_path;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  std::string path(rest);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (!path.empty() && path[0] == '/') {
    const char* root = std::getenv("VELOTRIX_ROOT");
    if (root != nullptr && root[0] != '\0') {
      std::string base(root);
      while (!base.empty() && base.back() == '/') base.pop_back();
      return base + path;
    }
  }
  return path;
}

// The open itself does not wait (a FIFO without a writer would hold it
// forever); anything but a regular file is refused before a byte is read.
std::FILE* open_regular_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

bool rename_host_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(getpid());
}

bool append_file_once(std::string_view windows_path, std::string_view content) {
  const std::string path = host_path(windows_path);
  // Without O_NONBLOCK a FIFO without a reader would hold the open forever.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const ssize_t written = write(fd, content.data(), content.size());
  close(fd);
  return written == static_cast<ssize_t>(content.size());
}

void rotate_when_larger(std::string_view path, std::string_view old_path, long long limit) {
  const std::string from = host_path(path);
  // O_NONBLOCK: a FIFO without a writer would hold the open forever. A link
  // is refused, so that what is measured is what the rename moves.
  const int fd = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      static_cast<long long>(opened.st_size) <= limit) {
    close(fd);
    return;
  }
  // Whoever holds the lock has measured this same file; once it lets go,
  // the file has been moved if it was still at the name.
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  struct stat named;
  if (locked == 0 && lstat(from.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    rename_host_file(from, host_path(old_path));
  }
  if (locked == 0) flock(fd, LOCK_UN);
  close(fd);
}

bool remove_file(std::string_view windows_path) {
  // unlink(), unlike remove(), leaves an empty directory of that name alone,
  // as Windows does.
  return unlink(host_path(windows_path).c_str()) == 0;
}

bool entry_present(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // A link whose target is gone is present all the same.
  return lstat(path.c_str(), &st) == 0;
}

long long file_size(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace velotrix
