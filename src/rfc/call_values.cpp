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

namespace {

Status step_text(const RfcFailure& failure, const StepWording& wording) {
  switch (failure.kind) {
    case FailureKind::kAbapException:
      if (wording.exception_code != ErrorCode::kUnnumbered) {
        return Status::Error(wording.exception_code, {failure.exception});
      }
      return Status::Error(wording.exception_lead + failure.exception);
    case FailureKind::kSystemException:
      return wording.system_exception;
    case FailureKind::kOtherCode:
      return wording.other;
    default:
      break;
  }
  return wording.failure;
}

}  // namespace

StepResult step_result(const CallOutcome& outcome, const StepWording& wording) {
  if (outcome.ok()) return {};
  return {step_text(*outcome.failure, wording), outcome.failure};
}

}  // namespace velotrix
