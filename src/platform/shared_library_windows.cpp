// Shared libraries on Windows: DLLs by full path, never from the working
// directory or along PATH, with failures named in words of our own. Every
// path stays UTF-16 from the system's answer to the load: the ANSI code page
// would turn a character it lacks into a look-alike ("best fit") and so name
// another directory.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// The DLLs a library needs come from its own directory or from the system
// directory, and from nowhere else.
constexpr DWORD kLoadFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// Why a library did not load, in words of our own for the failures users
// meet (the system's texts differ between Windows versions and languages).
std::string error_text(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "not found";
    case ERROR_MOD_NOT_FOUND:
      return "a DLL it needs is missing (error 126)";
    case ERROR_BAD_EXE_FORMAT:
      return "not a 32-bit DLL (error 193)";
    case ERROR_PROC_NOT_FOUND:
      return "a DLL it needs lacks a function (error 127)";
    case ERROR_ACCESS_DENIED:
      return "access denied (error 5)";
    default:
      return "Windows error " + std::to_string(code);
  }
}

// A directory from a call that fills a buffer, ending in a backslash.
template <typename Fill>
std::wstring directory_of(Fill fill, bool strip_file_name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      if (strip_file_name) {
        const std::size_t slash = path.find_last_of(L"\\/");
        path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
      }
      return path + L"\\";
    }
    if (buffer.size() > 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

SharedLibrary SharedLibrary::load(const NativePath& path, std::string* error) {
  // A DLL the library loads itself later, by name, is looked for in the
  // program's directory and the system directory alone, as well.
  SetDllDirectoryW(L"");
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kLoadFlags);
  const DWORD code = GetLastError();
  SetErrorMode(old_mode);
  if (module == nullptr) {
    *error = error_text(code);
    return SharedLibrary();
  }
  return SharedLibrary(module);
}

void* SharedLibrary::function(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

bool library_file_present(const NativePath& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

NativePath executable_directory() {
  return directory_of(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); }, true);
}

std::vector<NativePath> system_library_directories() {
  const std::wstring directory = directory_of(
      [](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); }, false);
  if (directory.empty()) return {};
  return {directory};
}

NativePath path_in(const NativePath& directory, std::string_view file) {
  return directory + std::wstring(file.begin(), file.end());
}

std::string shown_path(const NativePath& path) {
  return windows_1252_from_utf16(std::u16string(path.begin(), path.end()));
}

std::string utf8_path(const NativePath& path) {
  return utf8_from_utf16(std::u16string(path.begin(), path.end()));
}

std::string utf8_system_place(const std::vector<NativePath>& directories) {
  return directories.empty() ? std::string() : utf8_path(directories.front());
}

std::string shown_system_place(const std::vector<NativePath>& directories) {
  return directories.empty() ? std::string() : shown_path(directories.front());
}

}  // namespace velotrix
