// Shared libraries on Windows: DLLs by full path, never from the working
// directory, with failures named in words of our own.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace velotrix {

namespace {

std::wstring wide_text(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrow_text(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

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
std::string directory_of(Fill fill, bool strip_file_name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      if (strip_file_name) {
        const std::size_t slash = path.find_last_of(L"\\/");
        path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
      }
      return narrow_text(path) + "\\";
    }
    if (buffer.size() > 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

SharedLibrary SharedLibrary::load(const std::string& path, std::string* error) {
  // No DLL the library needs is looked for in the working directory.
  SetDllDirectoryW(L"");
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(wide_text(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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

bool library_file_present(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string executable_directory() {
  return directory_of(
      [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); }, true);
}

std::string system_library_directory() {
  return directory_of([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); },
                      false);
}

}  // namespace velotrix
