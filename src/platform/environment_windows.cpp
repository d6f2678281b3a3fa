#include <stdlib.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace velotrix {

// SetEnvironmentVariable for a library that asks the system, _putenv for
// one that shares the C runtime's copy of the environment.
bool set_environment_variable(const char* name, const std::string& value) {
  if (SetEnvironmentVariableA(name, value.c_str()) == 0) return false;
  const std::string assignment = std::string(name) + "=" + value;
  return _putenv(assignment.c_str()) == 0;
}

// A directory whose name the ANSI code page cannot spell comes back with
// '?' in place of those characters, which no Windows path holds: such a
// name cannot be handed on.
bool working_directory_file(std::string_view name, std::string* path) {
  const DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return false;
  std::string directory(size, '\0');
  const DWORD length = GetCurrentDirectoryA(size, directory.data());
  if (length == 0 || length >= size) return false;
  directory.resize(length);
  if (directory.find('?') != std::string::npos) return false;
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
  *path = directory;
  path->append(name);
  return true;
}

unsigned long process_id() {
  return GetCurrentProcessId();
}

}  // namespace velotrix
