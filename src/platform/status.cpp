#include "platform/status.h"

namespace velotrix {

Status Status::Error(ErrorCode code, std::initializer_list<std::string_view> details) {
  if (code == ErrorCode::kOk) code = ErrorCode::kUnnumbered;
  return Status(code, error_text(code, details));
}

}  // namespace velotrix
