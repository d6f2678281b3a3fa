// The working directory on Windows. Whether a directory takes new files
// depends on its access control list and the process's token, which no
// attribute shows: a file is made there, and removed by the system when its
// handle closes, even should the process end in between.
#include <windows.h>

#include <string>

#include "platform/working_directory.h"

namespace velotrix {

bool enter_directory(const NativePath& directory) {
  return !directory.empty() && SetCurrentDirectoryW(directory.c_str()) != 0;
}

bool working_directory_writable() {
  // A name of this process's own, so that sensors running side by side do
  // not meet.
  const std::wstring name = L"Velotrix-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  const HANDLE file = CreateFileW(
      name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A file of that name left behind: files could be made there.
    return GetLastError() == ERROR_FILE_EXISTS;
  }
  CloseHandle(file);
  return true;
}

}  // namespace velotrix
