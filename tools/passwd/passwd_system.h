// What velotrix-passwd needs of the operating system: random bytes from the
// system's generator, a line of standard input read without echo on a
// terminal, and a file created only when it does not exist yet.
#ifndef VELOTRIX_TOOLS_PASSWD_PASSWD_SYSTEM_H_
#define VELOTRIX_TOOLS_PASSWD_PASSWD_SYSTEM_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velotrix {

// getrandom() on Linux, BCryptGenRandom() on Windows.
bool system_random_bytes(unsigned char* buffer, std::size_t size);

// Longest line taken from standard input; the rest of a longer line is
// dropped and the line counts as too long.
inline constexpr std::size_t kMaxInputLine = 1024;

// Reads the first line of standard input (line end removed). With
// `secret`, on a terminal: prompts on standard error and turns the echo off
// while reading. False when nothing at all could be read; `too_long` tells
// that the line went on beyond kMaxInputLine.
bool read_input_line(bool secret, std::string* line, bool* too_long);

enum class NewFile { kCreated, kExists, kFailed };

// Creates the file at `path` (a Windows path, mapped like the sensor's) with
// `content`, readable by its owner only where the system allows; never
// replaces an existing file or directory.
NewFile create_new_file(std::string_view path, std::string_view content);

}  // namespace velotrix

#endif  // VELOTRIX_TOOLS_PASSWD_PASSWD_SYSTEM_H_
