#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"

namespace velotrix {

bool set_environment_variable(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

bool working_directory_file(std::string_view name, std::string* path) {
  if (!name.empty() && name[0] == '/') {
    *path = host_path(name);
    return true;
  }
  std::string directory(256, '\0');
  while (getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return false;
    directory.resize(directory.size() * 2);
  }
  directory.resize(directory.find('\0'));
  if (directory.empty() || directory.back() != '/') directory += '/';
  *path = directory;
  path->append(name);
  return true;
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

}  // namespace velotrix
