#include "rfc/call_values.h"

#include <utility>

namespace velotrix {

std::string blank_filled(std::string_view value, std::size_t width) {
  std::string filled(value.substr(0, width));
  filled.resize(width, ' ');
  return filled;
}

std::string blank_padded(std::string_view value, std::size_t width) {
  std::string padded(value);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

CallValue char_value(std::string_view name, std::string text) {
  CallValue value;
  value.name = name;
  value.type = ValueType::kChar;
  value.text = std::move(text);
  return value;
}

CallValue integer_value(std::string_view name) {
  CallValue value;
  value.name = name;
  value.type = ValueType::kInteger;
  return value;
}

CallTable call_table(std::string_view name, std::string_view structure,
                     std::initializer_list<RowField> fields) {
  CallTable table;
  table.name = name;
  table.structure = structure;
  table.fields = fields;
  return table;
}

std::string_view field_of(std::string_view row, FieldSpan field) {
  if (field.offset >= row.size()) return {};
  return row.substr(field.offset, field.length);
}

Status call_failure(const CallOutcome& outcome, const StepWording& wording) {
  switch (outcome.result) {
    case CallResult::kOk:
      return Status::Ok();
    case CallResult::kFailure:
      return wording.failure;
    case CallResult::kException:
      if (wording.exception_code != ErrorCode::kUnnumbered) {
        return Status::Error(wording.exception_code, {outcome.exception});
      }
      return Status::Error(wording.exception_lead + outcome.exception);
    case CallResult::kSystemException:
      return wording.system_exception;
    case CallResult::kOther:
      break;
  }
  return wording.other;
}

}  // namespace velotrix
