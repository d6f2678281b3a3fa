// Windows has no private directory: a program directory that takes no
// files stays error 1032, which needs no more words.
#include "platform/private_directory.h"

namespace velotrix {

Status private_directory(const NativePath&, std::string*) {
  return Status::Error(std::string());
}

}  // namespace velotrix
