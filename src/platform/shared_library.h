// Shared libraries loaded at run time: by full path, so that no library is
// ever taken from the working directory or through PATH, and the places the
// sensor looks for one. Paths are kept as the system spells them: UTF-16 on
// Windows, from the program's own name to the load, never through the ANSI
// code page; bytes elsewhere.
#ifndef VELOTRIX_PLATFORM_SHARED_LIBRARY_H_
#define VELOTRIX_PLATFORM_SHARED_LIBRARY_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velotrix {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// A loaded library, unloaded when the value goes out of scope, with the
// libraries loaded for it from its own directory.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept
      : handle_(other.handle_), dependencies_(std::move(other.dependencies_)) {
    other.handle_ = nullptr;
    other.dependencies_.clear();
  }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library at the full path `path`, with the libraries it needs
  // from its own directory first, then from the system's places, never along
  // PATH, nor from the working directory (on Linux unless an empty or relative
  // element of LD_LIBRARY_PATH, which the loader reads as it stands, names
  // it). On Windows the loader's search flags see to that. On Linux, where a
  // library's directory is searched for its dependencies only when the
  // library's run path names it, each library it needs (and each they need,
  // depth first) that lies beside it is loaded first, by full path, so that
  // the loader finds it already loaded; the rest are left to the loader's
  // search of the system's places. On failure `error` says why.
  static SharedLibrary load(const NativePath& path, std::string* error);

  bool is_loaded() const { return handle_ != nullptr; }

  // The address of the exported function `name`; null when there is none.
  void* function(const char* name) const;

 private:
  explicit SharedLibrary(void* handle, std::vector<void*> dependencies = {})
      : handle_(handle), dependencies_(std::move(dependencies)) {}
  void* handle_ = nullptr;
  // Libraries loaded for this one (Linux), unloaded after it, last first.
  std::vector<void*> dependencies_;
};

// True when `path` names a regular file once links are followed (whether or
// not it can be loaded). A directory, named pipe, device or socket counts as
// no file: it is never opened, so nothing waits on it.
bool library_file_present(const NativePath& path);

// The directory of the running program, ending in a separator; empty when
// the system does not say.
NativePath executable_directory();

// The directories of the system's place, in the order they are searched,
// each ending in a separator. Windows: the system directory (for a 32-bit
// program on 64-bit Windows the 32-bit one). Linux: the absolute, non-empty
// elements of LD_LIBRARY_PATH, then the system's library directories; never
// the working directory.
std::vector<NativePath> system_library_directories();

// `directory` followed by `file`, a name in ASCII.
NativePath path_in(const NativePath& directory, std::string_view file);

// A path as a message shows it, in the sensor's code page: on Windows each
// character in Windows-1252, '?' for one the code page lacks; elsewhere the
// bytes as they are.
std::string shown_path(const NativePath& path);

// The path in UTF-8, for an XML document: on Windows each character as it
// is; elsewhere the bytes read as Windows-1252, as every text there is.
std::string utf8_path(const NativePath& path);

// How messages name the system's place, given its directories: on Windows
// the system directory; on Linux, where it is a list, "the system's library
// path".
std::string shown_system_place(const std::vector<NativePath>& directories);
// The same in UTF-8, for an XML document.
std::string utf8_system_place(const std::vector<NativePath>& directories);

#if !defined(_WIN32)
// The absolute, non-empty elements of a search path like LD_LIBRARY_PATH
// (elements separated by ':'), each ending in '/', in order, each once: an
// empty or relative element would stand for the working directory.
std::vector<std::string> absolute_path_elements(std::string_view value);

// The directories the dynamic loader's configuration file `file` names (as
// /etc/ld.so.conf), with the files its "include" lines name, each ending in
// '/', in order, each once. A missing file names none.
std::vector<std::string> configured_library_directories(const std::string& file);
#endif

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_SHARED_LIBRARY_H_
