#include "xmi/versions.h"

#include "rfc/call_values.h"

namespace velotrix {

namespace {

constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
constexpr FieldSpan kInterfaceField{0, kInterfaceWidth};
constexpr FieldSpan kVersionField{kInterfaceWidth, kVersionWidth};
constexpr std::size_t kRecordedVersionWidth = kNoXmbVersion.size();

const StepWording& versions_wording() {
  static const StepWording wording{
      Status::Error(ErrorCode::kVersionsRfcFailure),
      ErrorCode::kVersionsException,
      "",
      Status::Error(ErrorCode::kVersionsSysException),
      Status::Error(ErrorCode::kVersionsOtherFailure),
  };
  return wording;
}

}  // namespace

std::string xmb_version_of_row(std::string_view row, const std::string& current) {
  const std::string_view interface_name = field_of(row, kInterfaceField);
  const std::string_view version = field_of(row, kVersionField);
  std::string probe(interface_name);
  probe += ' ';
  probe += version;
  if (probe.find("XMB") == std::string::npos) return current;
  return std::string(version.substr(0, kRecordedVersionWidth));
}

FunctionCall sxmi_versions_get(std::string_view interface_name) {
  FunctionCall call;
  call.function = "SXMI_VERSIONS_GET";
  call.exporting.push_back(
      required_value(char_value("INTERFACE", blank_filled(interface_name, kInterfaceWidth))));
  call.tables.push_back(call_table("VERSIONS", "SXMIVERS",
                                   {{"INTERFACE", ValueType::kChar, kInterfaceWidth},
                                    {"VERSION", ValueType::kChar, kVersionWidth}}));
  return call;
}

Status xmi_versions_check(Connection* connection, std::string* xmb_version) {
  FunctionCall call = sxmi_versions_get("*");
  const CallOutcome outcome = connection->call(call);
  if (outcome.result != CallResult::kOk) return call_failure(outcome, versions_wording());
  for (const std::string& row : call.tables.front().rows) {
    *xmb_version = xmb_version_of_row(row, *xmb_version);
  }
  return Status::Ok();
}

}  // namespace velotrix
