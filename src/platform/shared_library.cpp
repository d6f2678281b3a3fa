#include "platform/shared_library.h"

#include <utility>

namespace velotrix {

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    SharedLibrary old(handle_, std::move(dependencies_));
    handle_ = other.handle_;
    dependencies_ = std::move(other.dependencies_);
    other.handle_ = nullptr;
    other.dependencies_.clear();
  }
  return *this;
}

}  // namespace velotrix
