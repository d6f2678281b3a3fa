// The outcome of a step that can fail: success, or the message its error
// document carries. Steps return one instead of ending the process.
#ifndef VELOTRIX_PLATFORM_STATUS_H_
#define VELOTRIX_PLATFORM_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

namespace velotrix {

class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  // The error document's text; empty on success.
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_STATUS_H_
