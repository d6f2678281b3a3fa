// Shared libraries on POSIX systems, through the dynamic loader.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace velotrix {

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

SharedLibrary SharedLibrary::load(const std::string& path, std::string* error) {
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

bool library_file_present(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string executable_directory() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::string();
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string system_library_directory() {
  return std::string();
}

}  // namespace velotrix
