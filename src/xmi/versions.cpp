#include "xmi/versions.h"

#include "output/document.h"
#include "rfc/call_values.h"
#include "rfc/error_handler.h"
#include "run/single_run.h"

std::string xmb_version = "   ";
RfcTypeHandle sxmivers_type = 0;

namespace {

constexpr unsigned kVersionsRowLength = 13;
constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
constexpr std::size_t kRecordedVersionWidth = 3;

const RfcStructureElement kSxmivers[] = {
    {"INTERFACE", kRfcTypeChar, kInterfaceWidth, 0, 0},
    {"VERSION", kRfcTypeChar, kVersionWidth, 0, 0},
};

void install_sxmivers() {
  if (sxmivers_type != 0) return;
  if (RfcInstallStructure("SXMIVERS", kSxmivers, 2, &sxmivers_type) != 0) {
    rfc_error_handler("RfcInstallStructure");
  }
}

void append_failure_text(int code, const std::string& exception) {
  switch (code) {
    case kRfcFailure:
      output_buffer += "Error 1014: RFC-Failure raised !";
      break;
    case kRfcException:
      output_buffer += "Error 1012: Exception.: " + exception;
      break;
    case kRfcSystemException:
      output_buffer += "Error 1013: Sys-Exception raised !";
      break;
    default:
      output_buffer += "Error 1015: Other Failure raised !";
      break;
  }
}

void read_version_rows(ItHandle versions) {
  for (unsigned row_number = 1; row_number <= ItFill(versions); ++row_number) {
    const void* row = ItGetLine(versions, row_number);
    if (row == nullptr) rfc_error_handler("ItGetLine VERSIONS");
    xmb_version = xmb_version_of_row(
        std::string_view(static_cast<const char*>(row), kVersionsRowLength), xmb_version);
  }
}

}  // namespace

std::string xmb_version_of_row(std::string_view row, const std::string& current) {
  const std::string_view interface_name = row.substr(0, kInterfaceWidth);
  const std::string_view version =
      row.size() > kInterfaceWidth ? row.substr(kInterfaceWidth, kVersionWidth) : "";
  std::string probe(interface_name);
  probe += ' ';
  probe += version;
  if (probe.find("XMB") == std::string::npos) return current;
  return std::string(version.substr(0, kRecordedVersionWidth));
}

int sxmi_versions_get(RfcHandle handle, std::string* interface_value, ItHandle versions,
                      std::string* exception) {
  install_sxmivers();
  const RfcParameter exporting[] = {char_parameter("INTERFACE", interface_value), kEndOfParameters};
  const RfcParameter importing[] = {kEndOfParameters};
  const RfcTable tables[] = {table_entry("VERSIONS", sxmivers_type, versions), kEndOfTables};

  return call_function_module(handle, "SXMI_VERSIONS_GET", exporting, importing, tables, exception);
}

int xmi_versions_check(RfcHandle handle) {
  ItHandle versions = ItCreate("VERSIONS", kVersionsRowLength, 0, 0);
  if (versions == nullptr) rfc_error_handler("ItCreate VERSIONS");

  std::string interface_value = blank_filled("*", kInterfaceWidth);
  std::string exception;
  const int code = sxmi_versions_get(handle, &interface_value, versions, &exception);
  if (code == kRfcOk) {
    run_status = "OK";
    read_version_rows(versions);
  } else {
    append_failure_text(code, exception);
  }

  if (ItDelete(versions) != 0) rfc_error_handler("ItDelete VERSIONS");
  return code;
}
