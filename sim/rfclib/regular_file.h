// The files the stand-in reads and writes (SapRfc.ini, Dev_Rfc.Trc) are
// used only when they are regular files. A FIFO, a device, a socket or a
// directory in their place counts as a file that cannot be opened, and is
// never waited for: a FIFO without its other end would hold the open.
#ifndef VELOTRIX_SIM_RFCLIB_REGULAR_FILE_H_
#define VELOTRIX_SIM_RFCLIB_REGULAR_FILE_H_

#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#endif

namespace standin {

// True when the last part of `path` is a name Windows keeps for a device:
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, with or
// without an extension (blanks before the extension do not count).
bool is_reserved_device_name(std::string_view path);

#ifdef _WIN32
// CreateFileA of a disk file: INVALID_HANDLE_VALUE for a reserved device
// name, for whatever cannot be opened and for a handle of any other type.
HANDLE open_regular_file(const char* path, DWORD access, DWORD share, DWORD disposition);
#else
// open() with O_NONBLOCK and O_CLOEXEC added, kept only for a regular file,
// which then blocks again; -1 for whatever cannot be opened and anything else.
int open_regular_file(const char* path, int flags, mode_t mode = 0);
#endif

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_REGULAR_FILE_H_
