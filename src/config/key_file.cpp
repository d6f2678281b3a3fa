#include "config/key_file.h"

#include <string>

#include "platform/file.h"

namespace velotrix {

namespace {

// The key's digits and a CR LF: a longer first line can hold no key.
constexpr std::size_t kFirstLinePiece = kKeyTextLength + 2;

}  // namespace

KeyFile read_key_file(std::string_view windows_path, PasswordKey* key) {
  InputFile file;
  if (!open_input(windows_path, &file)) {
    // Anything at the path but a directory is a key file that cannot be
    // read: a file without access, a FIFO, a device, a link to nothing.
    return entry_present(windows_path) ? KeyFile::kUnreadable : KeyFile::kAbsent;
  }
  std::string line;
  const bool got_line = read_line(&file, kFirstLinePiece, &line);
  if (file.failed()) return KeyFile::kUnreadable;
  if (!got_line) return KeyFile::kInvalid;
  return parse_password_key(line, key) ? KeyFile::kLoaded : KeyFile::kInvalid;
}

}  // namespace velotrix
