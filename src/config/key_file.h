// The password key file Velotrix.Key: its first line holds the key as 64
// hexadecimal digits. Read by the sensor in its sensor directory and by
// velotrix-passwd at the path it is given.
#ifndef VELOTRIX_CONFIG_KEY_FILE_H_
#define VELOTRIX_CONFIG_KEY_FILE_H_

#include <string_view>

#include "config/scramble.h"

namespace velotrix {

inline constexpr std::string_view kKeyFileName = "Velotrix.Key";

enum class KeyFile {
  kAbsent,      // no such file (a directory of that name counts as none)
  kLoaded,      // `key` holds the file's key
  kUnreadable,  // present but no readable regular file (a FIFO, a device, a dangling link)
  kInvalid,     // its first line is no key
};

// Reads the key file at `windows_path` into `key` (left alone unless loaded).
KeyFile read_key_file(std::string_view windows_path, PasswordKey* key);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_KEY_FILE_H_
