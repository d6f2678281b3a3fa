#include "xmi/versions.h"

#include "rfc/error_handler.h"

namespace velotrix {

namespace {

constexpr RowField kInterfaceField = row_field(kSxmivers, "INTERFACE");
constexpr RowField kVersionField = row_field(kSxmivers, "VERSION");
constexpr std::size_t kRecordedVersionWidth = kNoXmbVersion.size();

Status failure_of(const CallOutcome& outcome) {
  switch (outcome.code()) {
    case kRfcFailure:
      return Status::Error("Error 1014: RFC-Failure raised !");
    case kRfcException:
      return Status::Error("Error 1012: Exception.: " + outcome.exception);
    case kRfcSystemException:
      return Status::Error("Error 1013: Sys-Exception raised !");
    default:
      return Status::Error("Error 1015: Other Failure raised !");
  }
}

void read_version_rows(RfcLibrary* library, ItHandle versions, std::string* xmb_version) {
  for (unsigned row_number = 1; row_number <= library->ItFill(versions); ++row_number) {
    const void* row = library->ItGetLine(versions, row_number);
    if (row == nullptr) rfc_error_handler("ItGetLine VERSIONS");
    *xmb_version = xmb_version_of_row(
        std::string_view(static_cast<const char*>(row), kVersionsRowLength), *xmb_version);
  }
}

}  // namespace

std::string xmb_version_of_row(std::string_view row, const std::string& current) {
  const std::string_view interface_name = row.substr(0, kInterfaceField.length);
  const std::string_view version = row.size() > kVersionField.offset
                                       ? row.substr(kVersionField.offset, kVersionField.length)
                                       : "";
  std::string probe(interface_name);
  probe += ' ';
  probe += version;
  if (probe.find("XMB") == std::string::npos) return current;
  return std::string(version.substr(0, kRecordedVersionWidth));
}

CallOutcome sxmi_versions_get(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                              RfcTypeHandle* sxmivers_type, std::string* interface_value,
                              ItHandle versions) {
  install_structure_once(library, "SXMIVERS", kSxmivers, sxmivers_type);
  const RfcParameter exporting[] = {char_parameter("INTERFACE", interface_value), kEndOfParameters};
  const RfcParameter importing[] = {kEndOfParameters};
  const RfcTable tables[] = {table_entry("VERSIONS", *sxmivers_type, versions), kEndOfTables};
  return call_function_module(library, handle, log, "SXMI_VERSIONS_GET", exporting, importing,
                              tables);
}

Status xmi_versions_check(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                          RfcTypeHandle* sxmivers_type, std::string* xmb_version) {
  ItHandle versions = library->ItCreate("VERSIONS", kVersionsRowLength, 0, 0);
  if (versions == nullptr) rfc_error_handler("ItCreate VERSIONS");

  std::string interface_value = blank_filled("*", kInterfaceField.length);
  const CallOutcome outcome =
      sxmi_versions_get(library, handle, log, sxmivers_type, &interface_value, versions);
  const Status checked = outcome.code() == kRfcOk ? Status::Ok() : failure_of(outcome);
  if (checked.ok()) read_version_rows(library, versions, xmb_version);

  if (library->ItDelete(versions) != 0) rfc_error_handler("ItDelete VERSIONS");
  return checked;
}

}  // namespace velotrix
