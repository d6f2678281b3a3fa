// The outcome of a step that can fail: success, or the failure's code and
// the message its error document carries. Steps return one instead of
// ending the process; a caller that drops one gets a warning.
#ifndef VELOTRIX_PLATFORM_STATUS_H_
#define VELOTRIX_PLATFORM_STATUS_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error_texts.h"

namespace velotrix {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // A failure whose text carries no number (code kUnnumbered), such as a
  // step's failure text.
  static Status Error(std::string message) {
    return Status(ErrorCode::kUnnumbered, std::move(message));
  }
  // The numbered failure `code` with its text from the error table, the
  // details in its placeholders: Error(ErrorCode::kProfileMissing, {"PRD.P00"})
  // reads "Error 1002: Profile PRD.P00 is missing...". A failure is never
  // ok: kOk is taken as kUnnumbered.
  static Status Error(ErrorCode code, std::initializer_list<std::string_view> details = {});

  bool ok() const { return code_ == ErrorCode::kOk; }
  ErrorCode code() const { return code_; }
  // The error document's text; empty on success.
  const std::string& message() const { return message_; }

  // The same text in UTF-8, for a failure whose text names what Windows-1252
  // cannot spell (a Windows path): the XML error document shows it so, while
  // message() keeps '?' in its place. Null when the failure has none.
  const std::string* utf8_message() const { return utf8_message_ ? &*utf8_message_ : nullptr; }
  Status with_utf8_message(std::string utf8) && {
    utf8_message_ = std::move(utf8);
    return std::move(*this);
  }

 private:
  Status() = default;
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  ErrorCode code_ = ErrorCode::kOk;
  std::string message_;
  std::optional<std::string> utf8_message_;
};

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_STATUS_H_
