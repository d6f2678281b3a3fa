// The values of remote function module calls in the sensor's terms:
// fixed-width character values filled with blanks, the values and tables of
// a call, where a field lies in a row, and what a failed call's step says.
#ifndef VELOTRIX_RFC_CALL_VALUES_H_
#define VELOTRIX_RFC_CALL_VALUES_H_

#include <cstddef>
#include <initializer_list>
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

// Where a field lies in a row of the table.
struct FieldSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The field `name` among fields that lie one after the other (any list of
// records with a name and a length); {their length, 0} when there is none.
template <typename Fields>
constexpr FieldSpan field_span_in(const Fields& fields, std::string_view name) {
  std::size_t offset = 0;
  for (const auto& field : fields) {
    if (field.name == name) return {offset, field.length};
    offset += field.length;
  }
  return {offset, 0};
}

// The field `name` of the table's rows; {row length, 0} when there is none.
inline FieldSpan field_span(const CallTable& table, std::string_view name) {
  return field_span_in(table.fields, name);
}

// The field's bytes in `row`; shorter (or empty) when the row ends before it.
std::string_view field_of(std::string_view row, FieldSpan field);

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

// The failure of a call that did not go through, in the step's words.
Status call_failure(const CallOutcome& outcome, const StepWording& wording);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CALL_VALUES_H_
