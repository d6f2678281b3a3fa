#include "platform/file.h"

#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <utility>

#include "platform/text.h"

namespace velotrix {

std::string host_path(std::string_view windows_path) {
#ifdef _WIN32
  return std::string(windows_path);
#else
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
#endif
}

namespace {

#ifdef _WIN32
// The names Windows gives to devices in every directory, with or without an
// extension and in any case: opening one opens the device, not a file.
bool is_reserved_device_name(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  std::string_view name = path.substr(cut == std::string_view::npos ? 0 : cut + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (same_ignoring_case(name, "CON") || same_ignoring_case(name, "PRN") ||
      same_ignoring_case(name, "AUX") || same_ignoring_case(name, "NUL")) {
    return true;
  }
  return name.size() == 4 &&
         (same_ignoring_case(name.substr(0, 3), "COM") ||
          same_ignoring_case(name.substr(0, 3), "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

// Opens a disk file for reading: a device, pipe or directory does not open.
std::FILE* open_regular_file(const std::string& path) {
  if (is_reserved_device_name(path)) return nullptr;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) _close(fd);
  return f;
}
#else
// Opens a regular file for reading. The open itself does not wait (a FIFO
// without a writer would hold it forever); anything but a regular file is
// refused before a byte is read.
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
#endif

}  // namespace

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    stream_ = other.stream_;
    other.stream_ = nullptr;
  }
  return *this;
}

bool InputFile::failed() const {
  return stream_ != nullptr && std::ferror(stream_) != 0;
}

void InputFile::close() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}

bool open_input(std::string_view windows_path, InputFile* file) {
  file->close();
  InputFile opened(open_regular_file(host_path(windows_path)));
  if (!opened.is_open()) return false;
  *file = std::move(opened);
  return true;
}

bool file_exists(std::string_view windows_path) {
  InputFile file;
  return open_input(windows_path, &file);
}

bool read_piece(InputFile* file, std::size_t max_chars, std::string* piece) {
  piece->clear();
  if (!file->is_open()) return false;
  while (piece->size() < max_chars) {
    const int c = std::getc(file->stream());
    if (c == EOF) break;
    piece->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !piece->empty();
}

void trim_line_end(std::string* piece) {
  const std::size_t nul = piece->find('\0');
  if (nul != std::string::npos) piece->resize(nul);
  if (!piece->empty() && piece->back() == '\n') piece->pop_back();
  if (!piece->empty() && piece->back() == '\r') piece->pop_back();
}

bool read_line(InputFile* file, std::size_t max_chars, std::string* line) {
  if (!read_piece(file, max_chars, line)) return false;
  trim_line_end(line);
  return true;
}

bool read_rest(InputFile* file, std::string* content) {
  content->clear();
  if (!file->is_open()) return false;
  char buffer[4096];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file->stream());
    content->append(buffer, n);
    if (n < sizeof buffer) break;
  }
  return !file->failed();
}

bool read_file(std::string_view windows_path, std::string* content) {
  InputFile file;
  return open_input(windows_path, &file) && read_rest(&file, content);
}

bool write_file(std::string_view windows_path, std::string_view content) {
  std::FILE* f = std::fopen(host_path(windows_path).c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

namespace {

// A name for a temporary file beside `path` that no other process picks.
std::string temporary_name_beside(const std::string& path) {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return path + ".tmp" + std::to_string(pid) + "_" + std::to_string(ticks % 1000000007ULL) + "_" +
         std::to_string(counter++);
}

}  // namespace

bool replace_file_atomically(std::string_view windows_path, std::string_view content) {
  const std::string target = host_path(windows_path);
  const std::string temp = temporary_name_beside(target);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(temp.c_str());
    return false;
  }
#ifdef _WIN32
  const bool renamed = MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  const bool renamed = std::rename(temp.c_str(), target.c_str()) == 0;
#endif
  if (!renamed) std::remove(temp.c_str());
  return renamed;
}

bool append_file_once(std::string_view windows_path, std::string_view content) {
  const std::string path = host_path(windows_path);
#ifdef _WIN32
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == content.size();
#else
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
#endif
}

bool remove_file(std::string_view windows_path) {
#ifdef _WIN32
  return std::remove(host_path(windows_path).c_str()) == 0;
#else
  // unlink(), unlike remove(), leaves an empty directory of that name alone,
  // as Windows does.
  return unlink(host_path(windows_path).c_str()) == 0;
#endif
}

bool rename_file(std::string_view from_windows_path, std::string_view to_windows_path) {
  const std::string from = host_path(from_windows_path);
  const std::string to = host_path(to_windows_path);
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool entry_present(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
#ifdef _WIN32
  if (is_reserved_device_name(path)) return true;
  // The directory's own entry: a link is found whether or not its target is.
  WIN32_FIND_DATAA entry;
  const HANDLE found = FindFirstFileA(path.c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // A link whose target is gone is present all the same.
  return lstat(path.c_str(), &st) == 0;
#endif
}

long long file_size(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
#endif
}

}  // namespace velotrix
