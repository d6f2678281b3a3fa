#include "platform/file.h"

#include <cstdlib>

#ifdef _WIN32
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

bool is_regular_file(std::FILE* f) {
#ifdef _WIN32
  // fopen() refuses directories on Windows.
  (void)f;
  return true;
#else
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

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
  InputFile opened(std::fopen(host_path(windows_path).c_str(), "rb"));
  if (!opened.is_open() || !is_regular_file(opened.stream())) return false;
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
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return false;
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
