#include "platform/file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/file_os.h"

namespace velotrix {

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

std::size_t byte_order_mark_length(std::string_view start) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  return start.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0;
}

namespace {

// Leaves the stream of a regular file after its byte-order mark, or at its
// start when it has none. A read that fails here leaves the stream's error
// set, for the reader to find as it would at its own first read. False when
// the file cannot be positioned.
bool skip_byte_order_mark(std::FILE* stream) {
  char start[3];
  const std::size_t got = std::fread(start, 1, sizeof start, stream);
  if (std::ferror(stream) != 0) return true;
  const std::size_t mark = byte_order_mark_length(std::string_view(start, got));
  return std::fseek(stream, static_cast<long>(mark), SEEK_SET) == 0;
}

}  // namespace

bool open_input(std::string_view windows_path, InputFile* file) {
  file->close();
  InputFile opened(open_regular_file(host_path(windows_path)));
  if (!opened.is_open() || !skip_byte_order_mark(opened.stream())) return false;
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
  InputFile file(open_regular_file(host_path(windows_path)));
  return read_rest(&file, content);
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
  const unsigned long pid = current_process_id();
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return path + ".tmp" + std::to_string(pid) + "_" + std::to_string(ticks % 1000000007ULL) + "_" +
         std::to_string(counter++);
}

}  // namespace

bool replace_file_atomically(std::string_view windows_path, std::string_view content) {
  const std::string target = host_path(windows_path);
  const std::string temp = temporary_name_beside(target);
  // Should the deadline come before the rename, it removes the temporary file.
  set_passing_file(temp);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool replaced = false;
  if (f != nullptr) {
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    const bool closed = std::fclose(f) == 0;
    replaced = written && closed && rename_host_file(temp, target);
    if (!replaced) std::remove(temp.c_str());
  }
  set_passing_file("");
  return replaced;
}

bool rename_file(std::string_view from_windows_path, std::string_view to_windows_path) {
  return rename_host_file(host_path(from_windows_path), host_path(to_windows_path));
}

}  // namespace velotrix
