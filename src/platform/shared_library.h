// Shared libraries loaded at run time: by full path, so that no library is
// ever taken from the working directory or through PATH, and the two places
// the sensor looks for one.
#ifndef VELOTRIX_PLATFORM_SHARED_LIBRARY_H_
#define VELOTRIX_PLATFORM_SHARED_LIBRARY_H_

#include <string>

namespace velotrix {

// A loaded library, unloaded when the value goes out of scope.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library `path`: a full path, or on Linux a bare file name that
  // the system's library path resolves. On Windows the DLLs it needs are
  // looked for in its own directory first (LOAD_WITH_ALTERED_SEARCH_PATH),
  // and never in the working directory. On failure `error` says why.
  static SharedLibrary load(const std::string& path, std::string* error);

  bool is_loaded() const { return handle_ != nullptr; }

  // The address of the exported function `name`; null when there is none.
  void* function(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// True when `path` names an existing file (whether or not it can be loaded).
bool library_file_present(const std::string& path);

// The directory of the running program, ending in a separator.
std::string executable_directory();

// The system's directory of libraries, ending in a separator: on Windows the
// system directory (for a 32-bit program on 64-bit Windows the 32-bit one).
// Empty elsewhere: there a bare name goes through the system's library path.
std::string system_library_directory();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_SHARED_LIBRARY_H_
