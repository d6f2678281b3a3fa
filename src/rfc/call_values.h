// The values of remote function module calls in the sensor's terms:
// fixed-width character values filled with blanks, the values and tables of
// a call, where a field lies in a row, and what a failed call's step says.
#ifndef VELOTRIX_RFC_CALL_VALUES_H_
#define VELOTRIX_RFC_CALL_VALUES_H_

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "seam/rfc_library.h"

namespace velotrix {

// `value` filled up with blanks to `width` characters, or cut to `width`.
std::string blank_filled(std::string_view value, std::size_t width);

// `value` filled up with blanks to at least `width` characters; longer stays whole.
std::string blank_padded(std::string_view value, std::size_t width);

// A character value sent or received whole: its text is its width.
CallValue char_value(std::string_view name, std::string text);

// A four-byte integer value.
CallValue integer_value(std::string_view name);

// A table parameter with rows of the structure's fields.
CallTable call_table(std::string_view name, std::string_view structure,
                     std::initializer_list<RowField> fields);

// What a step says when its call failed, one text per class of outcome.
struct StepWording {
  Status failure;  // the library failed the call
  // An exception: the numbered text of `exception_code` with the
  // exception's name, or (kUnnumbered) `exception_lead` followed by it.
  ErrorCode exception_code = ErrorCode::kUnnumbered;
  std::string exception_lead;
  Status system_exception;
  Status other;
};

// What a remote step came to: success, or its failure text and the
// library's failure behind it.
struct [[nodiscard]] StepResult {
  Status text = Status::Ok();
  std::optional<RfcFailure> failure;

  bool ok() const { return !failure.has_value(); }
  // The failure ends the run: no further step can be taken.
  bool ends_run() const { return failure.has_value() && failure->ends_run(); }
};

// The step's result of a call's outcome, in the step's words.
StepResult step_result(const CallOutcome& outcome, const StepWording& wording);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CALL_VALUES_H_
