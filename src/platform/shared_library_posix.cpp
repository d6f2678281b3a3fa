// Shared libraries on POSIX systems, through the dynamic loader. The
// system's place is resolved here to full paths, so that no empty or
// relative element of LD_LIBRARY_PATH can bring in the working directory,
// and a library's dependencies that lie beside it are loaded from there
// ahead of it, since the loader itself does not look there.
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shared_library.h"
#include "platform/shared_library_elf.h"
#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// The configuration file of the dynamic loader.
constexpr const char* kLoaderConfiguration = "/etc/ld.so.conf";
// How deep "include" lines may nest: deeper ones are taken for a loop.
constexpr int kIncludeDepth = 8;

void add_directory(std::string directory, std::vector<std::string>* list) {
  if (directory.empty() || directory.front() != '/') return;
  if (directory.back() != '/') directory += '/';
  if (std::find(list->begin(), list->end(), directory) == list->end()) {
    list->push_back(std::move(directory));
  }
}

std::string trimmed(const std::string& line) {
  const std::size_t comment = line.find('#');
  const std::string text = line.substr(0, comment);
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

void read_configuration(const std::string& file, int depth, std::vector<std::string>* list);

// The files an "include" line names: a pattern, relative to the directory
// of the file that holds it unless absolute.
void read_included(const std::string& file, std::string pattern, int depth,
                   std::vector<std::string>* list) {
  if (pattern.front() != '/') {
    const std::size_t slash = file.rfind('/');
    pattern = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + pattern;
  }
  glob_t found{};
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      read_configuration(found.gl_pathv[i], depth + 1, list);
    }
  }
  globfree(&found);
}

// The bytes of the regular file `path`, read whole; false when it cannot
// be opened or read, or is no regular file (a named pipe would hold the
// run in open() or read()).
bool read_regular_file(const std::string& path, std::string* bytes) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return false;
  struct stat status;
  bool read_all = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (read_all) {
    // Room for one byte more than the file holds, so that a file that has
    // not changed is read in one read and its end seen in the next.
    bytes->resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t length = 0;
    for (;;) {
      if (length == bytes->size()) bytes->resize(2 * bytes->size());
      const ssize_t got = read(descriptor, bytes->data() + length, bytes->size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        read_all = got == 0;
        break;
      }
      length += static_cast<std::size_t>(got);
    }
    bytes->resize(length);
  }
  close(descriptor);
  return read_all;
}

void read_configuration(const std::string& file, int depth, std::vector<std::string>* list) {
  if (depth > kIncludeDepth) return;
  std::string bytes;
  if (!read_regular_file(file, &bytes)) return;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string text = trimmed(bytes.substr(start, end - start));
    start = end + 1;
    if (text.compare(0, 8, "include ") == 0 || text.compare(0, 8, "include\t") == 0) {
      const std::string pattern = trimmed(text.substr(8));
      if (!pattern.empty()) read_included(file, pattern, depth, list);
    } else if (text.compare(0, 6, "hwcap ") != 0) {
      add_directory(text, list);
    }
  }
}

// The directories the loader itself searches for the program, after
// LD_LIBRARY_PATH: its built-in ones (/lib, /usr/lib and their multiarch
// forms). Relative entries, which stand for the working directory, are left
// out.
void add_loader_directories(std::vector<std::string>* list) {
  void* self = dlopen(nullptr, RTLD_LAZY);
  if (self == nullptr) return;
  Dl_serinfo size{};
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size < sizeof(Dl_serinfo)) {
    dlclose(self);
    return;
  }
  std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
  auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
  info->dls_size = size.dls_size;
  info->dls_cnt = size.dls_cnt;
  if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
    for (unsigned i = 0; i < info->dls_cnt; ++i) add_directory(info->dls_serpath[i].dls_name, list);
  }
  dlclose(self);
}

// Unloads libraries loaded one after the other, last first.
void close_all(const std::vector<void*>& handles) {
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) dlclose(*it);
}

// The loader's words for the last failure.
std::string loader_error() {
  const char* text = dlerror();
  return text != nullptr ? text : "cannot be loaded";
}

// A library loaded by full path. Its own calls into the C library resolve
// at first use, and it stays mapped until the process ends, with whatever
// it allocated for itself.
void* open_library(const std::string& path) {
  return dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

// How deep dependencies of dependencies are followed; deeper ones are left
// to the loader's own search.
constexpr int kPreloadDepth = 32;

// The libraries loaded ahead of one, and the names already settled (each
// name once, which also ends a loop of libraries that need each other).
struct Preload {
  std::vector<std::string> settled;
  std::vector<void*> handles;
  std::string error;
};

// An open file, read where asked.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override {
    if (offset > size_ || count > size_ - offset) return false;
    while (count > 0) {
      const ssize_t got = pread(descriptor_, out, count, static_cast<off_t>(offset));
      if (got <= 0) return false;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int descriptor_;
  std::uint64_t size_;
};

// The dependencies of the regular file at `path`; false when it is no
// readable, well-formed ELF file.
bool file_dependencies(const std::string& path, ElfDependencies* dependencies) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return false;
  struct stat status;
  bool read = false;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    read = read_elf_dependencies(FileBytes(descriptor, static_cast<std::uint64_t>(status.st_size)),
                                 dependencies);
  }
  close(descriptor);
  return read;
}

// True when the process has a library of the file name `name` loaded
// already (the C library, the loader): the loader finds it by that name,
// and a second copy from beside the library must not join it.
bool loaded_already(const std::string& name) {
  std::pair<const std::string*, bool> search{&name, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* search = static_cast<std::pair<const std::string*, bool>*>(data);
        const std::string_view path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        const std::size_t slash = path.rfind('/');
        const std::string_view file =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        search->second = file == *search->first;
        return search->second ? 1 : 0;
      },
      &search);
  return search.second;
}

bool preload_needed(const ElfDependencies& of, const std::string& directory, int depth,
                    Preload* preload);

// Loads the library `name` needs if it lies in `directory`: first what it
// needs itself, then it. A file the loader would pass over, being built for
// another machine, is passed over here too. False, with the loader's words,
// when one does not load.
bool preload_one(const ElfTarget& target, const std::string& name, const std::string& directory,
                 int depth, Preload* preload) {
  const std::string path = directory + name;
  // What the process has loaded already (the C library, the loader) is
  // settled in memory, without a look at the file system.
  if (loaded_already(name) || !library_file_present(path)) return true;
  ElfDependencies its;
  if (file_dependencies(path, &its)) {
    if (!(its.target == target)) return true;
    if (!preload_needed(its, directory, depth + 1, preload)) return false;
  }
  // A file that cannot be read as ELF is still loaded: the loader says why
  // it is no library, naming the file.
  void* handle = open_library(path);
  if (handle == nullptr) {
    preload->error = loader_error();
    return false;
  }
  preload->handles.push_back(handle);
  return true;
}

bool preload_needed(const ElfDependencies& of, const std::string& directory, int depth,
                    Preload* preload) {
  if (depth > kPreloadDepth) return true;
  for (const std::string& name : of.needed) {
    // A name with a slash is a path the loader takes as it stands.
    if (name.find('/') != std::string::npos) continue;
    if (std::find(preload->settled.begin(), preload->settled.end(), name) !=
        preload->settled.end()) {
      continue;
    }
    preload->settled.push_back(name);
    if (!preload_one(of.target, name, directory, depth, preload)) return false;
  }
  return true;
}

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
  close_all(dependencies_);
}

SharedLibrary SharedLibrary::load(const NativePath& path, std::string* error) {
  Preload preload;
  ElfDependencies dependencies;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && file_dependencies(path, &dependencies)) {
    if (!preload_needed(dependencies, path.substr(0, slash + 1), 0, &preload)) {
      close_all(preload.handles);
      *error = preload.error;
      return SharedLibrary();
    }
  }
  void* handle = open_library(path);
  if (handle == nullptr) {
    *error = loader_error();
    // The loader's text begins with the path, which the caller names itself.
    const std::string lead = path + ": ";
    if (error->compare(0, lead.size(), lead) == 0) error->erase(0, lead.size());
    close_all(preload.handles);
    return SharedLibrary();
  }
  return SharedLibrary(handle, std::move(preload.handles));
}

void* SharedLibrary::function(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

bool library_file_present(const NativePath& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

NativePath executable_directory() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::string();
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> absolute_path_elements(std::string_view value) {
  std::vector<std::string> list;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    add_directory(std::string(value.substr(start, end - start)), &list);
    start = end + 1;
  }
  return list;
}

std::vector<std::string> configured_library_directories(const std::string& file) {
  std::vector<std::string> list;
  read_configuration(file, 0, &list);
  return list;
}

std::vector<NativePath> system_library_directories() {
  const char* library_path = std::getenv("LD_LIBRARY_PATH");
  std::vector<std::string> list = absolute_path_elements(library_path ? library_path : "");
  for (std::string& directory : configured_library_directories(kLoaderConfiguration)) {
    add_directory(std::move(directory), &list);
  }
  add_loader_directories(&list);
  return list;
}

NativePath path_in(const NativePath& directory, std::string_view file) {
  return directory + std::string(file);
}

std::string shown_path(const NativePath& path) {
  return path;
}

std::string utf8_path(const NativePath& path) {
  return utf8_from_windows_1252(path);
}

std::string shown_system_place(const std::vector<NativePath>&) {
  return "the system's library path";
}

std::string utf8_system_place(const std::vector<NativePath>& directories) {
  return shown_system_place(directories);
}

}  // namespace velotrix
