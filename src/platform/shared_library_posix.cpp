// Shared libraries on POSIX systems, through the dynamic loader. The
// system's place is resolved here to full paths, so that no empty or
// relative element of LD_LIBRARY_PATH can bring in the working directory.
#include <dlfcn.h>
#include <glob.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_library.h"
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

void read_configuration(const std::string& file, int depth, std::vector<std::string>* list) {
  if (depth > kIncludeDepth) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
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

}  // namespace

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

SharedLibrary SharedLibrary::load(const NativePath& path, std::string* error) {
  // Its own calls into the C library resolve at first use, and it stays
  // mapped until the process ends, with whatever it allocated for itself.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* text = dlerror();
    *error = text != nullptr ? text : "cannot be loaded";
    // The loader's text begins with the path, which the caller names itself.
    const std::string lead = path + ": ";
    if (error->compare(0, lead.size(), lead) == 0) error->erase(0, lead.size());
    return SharedLibrary();
  }
  return SharedLibrary(handle);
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
