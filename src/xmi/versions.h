// The XMI interface version check: asks the system for its interface
// versions (SXMI_VERSIONS_GET) and records the version of XMB.
#ifndef VELOTRIX_XMI_VERSIONS_H_
#define VELOTRIX_XMI_VERSIONS_H_

#include <string>
#include <string_view>

#include "diag/trace_report.h"
#include "platform/status.h"
#include "rfc/call_values.h"
#include "rfc/rfc_library.h"
#include "rfc/structure.h"

namespace velotrix {

// The XMB version recorded before any version check: three blanks.
inline constexpr std::string_view kNoXmbVersion = "   ";

// The rows of the table VERSIONS: structure SXMIVERS.
inline constexpr RfcStructureElement kSxmivers[] = {
    {"INTERFACE", kRfcTypeChar, 3, 0, 0},
    {"VERSION", kRfcTypeChar, 10, 0, 0},
};
inline constexpr unsigned kVersionsRowLength = row_length(kSxmivers);

// Calls SXMI_VERSIONS_GET with the 3-character `interface_value` and the
// table VERSIONS, installing SXMIVERS into `*sxmivers_type` on first use.
CallOutcome sxmi_versions_get(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                              RfcTypeHandle* sxmivers_type, std::string* interface_value,
                              ItHandle versions);

// The version check step: on success the rows' XMB version goes to
// `*xmb_version` (which keeps its value when no row names XMB); otherwise
// the failure text of the code.
Status xmi_versions_check(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                          RfcTypeHandle* sxmivers_type, std::string* xmb_version);

// The version recorded from the rows: `current` unless a row's interface,
// a blank and its version contain "XMB", then the first three characters of
// the version of the last such row.
std::string xmb_version_of_row(std::string_view row, const std::string& current);

}  // namespace velotrix

#endif  // VELOTRIX_XMI_VERSIONS_H_
