// Files on Windows: paths used as they are, and opens that take disk files
// alone, never a device or a pipe.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/file_os.h"
#include "platform/text.h"

namespace velotrix {

namespace {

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

// Where a rotation's lock sits: far past any length a log reaches, because
// a lock on Windows also keeps other handles from writing the bytes it
// covers, and appends must go on while a rotation holds it.
constexpr DWORD kRotationLockOffsetHigh = 0x7FFFFFFF;

// Where an append's lock sits, as far past the end as the rotation's. Windows
// writes an append whole, but Wine does not between processes: there two
// appends at once may overwrite or split each other unless they take turns.
constexpr DWORD kAppendLockOffsetHigh = 0x7FFFFFFE;

// True when both handles are open on the same file of the same volume.
bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

std::string host_path(std::string_view windows_path) {
  return std::string(windows_path);
}

// A device, pipe or directory does not open.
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

bool rename_host_file(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

unsigned long current_process_id() {
  return GetCurrentProcessId();
}

bool append_file_once(std::string_view windows_path, std::string_view content) {
  const std::string path = host_path(windows_path);
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Appenders take turns; where the system refuses the lock, its append is
  // whole all the same.
  OVERLAPPED at = {};
  at.OffsetHigh = kAppendLockOffsetHigh;
  const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  if (locked) UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  return ok && written == content.size();
}

void rotate_when_larger(std::string_view path, std::string_view old_path, long long limit) {
  const std::string from = host_path(path);
  if (is_reserved_device_name(from)) return;
  // Every open of the file shares delete, so that it can be renamed while
  // this handle and the appenders' handles are open.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileA(from.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size) || size.QuadPart <= limit) {
    CloseHandle(h);
    return;
  }
  // Whoever holds the lock has measured this same file; once it lets go,
  // the file has been moved if it was still at the name.
  OVERLAPPED at = {};
  at.OffsetHigh = kRotationLockOffsetHigh;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    HANDLE named = CreateFileA(from.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named != INVALID_HANDLE_VALUE) {
      const bool same = same_file(h, named);
      CloseHandle(named);
      if (same) rename_host_file(from, host_path(old_path));
    }
    UnlockFileEx(h, 0, 1, 0, &at);
  }
  CloseHandle(h);
}

bool remove_file(std::string_view windows_path) {
  return std::remove(host_path(windows_path).c_str()) == 0;
}

bool entry_present(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
  if (is_reserved_device_name(path)) return true;
  // The directory's own entry: a link is found whether or not its target is.
  WIN32_FIND_DATAA entry;
  const HANDLE found = FindFirstFileA(path.c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

long long file_size(std::string_view windows_path) {
  const std::string path = host_path(windows_path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace velotrix
