// Files by Windows path: open, read in pieces, create, copy, rename, remove.
// On Windows paths are used as they are; elsewhere host_path() maps them
// (drive letter dropped, backslashes to slashes, a rooted path placed under
// $VELOTRIX_ROOT or /). Every file is opened in binary mode; line ends are
// handled by the readers, never by the C library.
#ifndef VELOTRIX_PLATFORM_FILE_H_
#define VELOTRIX_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace velotrix {

// The host's name for a Windows path (the identity on Windows).
std::string host_path(std::string_view windows_path);

// A file open for reading, closed when the value goes out of scope.
class InputFile {
 public:
  InputFile() = default;
  // Takes over an open stream (null: nothing open).
  explicit InputFile(std::FILE* stream) : stream_(stream) {}
  ~InputFile() { close(); }
  InputFile(InputFile&& other) noexcept : stream_(other.stream_) { other.stream_ = nullptr; }
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const { return stream_ != nullptr; }
  // True when a read from the file failed.
  bool failed() const;
  void close();
  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_ = nullptr;
};

// The length of the UTF-8 byte-order mark (EF BB BF) at the start of
// `start`: 3, or 0 when it does not begin with one.
std::size_t byte_order_mark_length(std::string_view start);

// Opens a regular file for reading as a text file: a UTF-8 byte-order mark
// at its start, which editors write when saving "UTF-8 with BOM", is
// skipped, so the first read begins after it. A directory, a FIFO, a
// device, a socket (on Windows also a reserved device name such as NUL or
// COM1), or a file that cannot be opened, fails without waiting and leaves
// `file` closed.
bool open_input(std::string_view windows_path, InputFile* file);

// True when open_input() would succeed; the file is closed again at once.
bool file_exists(std::string_view windows_path);

// The pieces the readers take a line in, the way a fixed line buffer of one
// more byte would: short for a single system's profile, the path file and
// the trace file; long for the global and listing profiles and the profile
// of a listed system.
inline constexpr std::size_t kShortLinePiece = 99;
inline constexpr std::size_t kLongLinePiece = 199;

// Reads the next piece of a line the way a fixed buffer of max_chars + 1
// bytes would: at most `max_chars` bytes, stopping after a LF. Returns false
// at the end of the file when nothing was read. `piece` holds the raw bytes.
bool read_piece(InputFile* file, std::size_t max_chars, std::string* piece);

// Turns a raw piece into the line's text: it ends at its first NUL byte, and
// a trailing LF and then a trailing CR are removed.
void trim_line_end(std::string* piece);

// read_piece() followed by trim_line_end().
bool read_line(InputFile* file, std::size_t max_chars, std::string* line);

// Reads the rest of an open file.
bool read_rest(InputFile* file, std::string* content);

// Reads a whole regular file at once, byte for byte: a byte-order mark is
// kept (compare open_input).
bool read_file(std::string_view windows_path, std::string* content);

// Creates (or truncates) a file and writes `content` to it.
bool write_file(std::string_view windows_path, std::string_view content);

// Writes `content` to a temporary file beside `windows_path` and renames it
// over that path, so that a reader sees the old file or the new one, never
// half of one. False (and no change) when any step fails.
bool replace_file_atomically(std::string_view windows_path, std::string_view content);

// Appends `content` with a single write, so that concurrent writers do not
// interleave. The file is created when missing; anything but a regular file
// fails without waiting.
bool append_file_once(std::string_view windows_path, std::string_view content);

// Removes a file; false when it did not exist or could not be removed.
bool remove_file(std::string_view windows_path);

// Renames a file, replacing the target when it exists.
bool rename_file(std::string_view from_windows_path, std::string_view to_windows_path);

// Moves the file at `path` to `old_path` (replacing that) when it is
// larger than `limit` bytes. Processes that find the same full file at
// the same moment move it once: each locks the file it measured and moves
// it only if `path` still names that very file, so the ones that come
// after the move find the fresh file there and leave it alone. A call
// that finds another one moving the file returns once that move is done,
// so an append that follows goes to the fresh file. Anything but a regular
// file (on POSIX also a link) is left alone, and no open waits; only the
// lock does, for the other process's move.
void rotate_when_larger(std::string_view path, std::string_view old_path, long long limit);

// True when something other than a directory is at the path: a file of any
// kind, a device name, or a link whose target is gone.
bool entry_present(std::string_view windows_path);

// Size of a regular file in bytes, or -1 when there is none.
long long file_size(std::string_view windows_path);

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_FILE_H_
