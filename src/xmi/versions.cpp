#include "xmi/versions.h"

#include "rfc/call_values.h"

namespace velotrix {

namespace {

constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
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

std::string xmb_version_of_row(std::string_view interface_name, std::string_view version,
                               const std::string& current) {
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

StepResult xmi_versions_check(Connection* connection, std::string* xmb_version) {
  FunctionCall call = sxmi_versions_get("*");
  StepResult result = step_result(connection->call(call), versions_wording());
  if (!result.ok()) return result;
  const CallTable& versions = call.tables.front();
  const std::size_t interface_column = versions.column("INTERFACE");
  const std::size_t version_column = versions.column("VERSION");
  for (const CallRow& row : versions.rows) {
    *xmb_version = xmb_version_of_row(row_value(row, interface_column),
                                      row_value(row, version_column), *xmb_version);
  }
  return result;
}

}  // namespace velotrix
