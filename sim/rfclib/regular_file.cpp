#include "sim/rfclib/regular_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace standin {

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view name, std::string_view upper_name) {
  if (name.size() != upper_name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper(name[i]) != upper_name[i]) return false;
  }
  return true;
}

// COM1 to COM9 and LPT1 to LPT9.
bool numbered_port(std::string_view name) {
  if (name.size() != 4 || name[3] < '1' || name[3] > '9') return false;
  return same_name(name.substr(0, 3), "COM") || same_name(name.substr(0, 3), "LPT");
}

}  // namespace

bool is_reserved_device_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (same_name(name, device)) return true;
  }
  return numbered_port(name);
}

#ifdef _WIN32
HANDLE open_regular_file(const char* path, DWORD access, DWORD share, DWORD disposition) {
  if (is_reserved_device_name(path)) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_DISK) return h;
  CloseHandle(h);
  return INVALID_HANDLE_VALUE;
}
#else
int open_regular_file(const char* path, int flags, mode_t mode) {
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  const int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
#endif

}  // namespace standin
