// What file.cpp takes from the file of the operating system it is built for,
// file_posix.cpp or file_windows.cpp. Only the file unit's own files include
// this header; everyone else goes through platform/file.h.
#ifndef VELOTRIX_PLATFORM_FILE_OS_H_
#define VELOTRIX_PLATFORM_FILE_OS_H_

#include <cstdio>
#include <string>

namespace velotrix {

// Opens the regular file at a host path for reading, in binary mode; null
// for anything else (see open_input), without waiting.
std::FILE* open_regular_file(const std::string& path);

// Renames a file by host paths, replacing the target when it exists.
bool rename_host_file(const std::string& from, const std::string& to);

// The running process's id, for names no other process picks.
unsigned long current_process_id();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_FILE_OS_H_
