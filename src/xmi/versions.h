// The XMI interface version check: asks the system for its interface
// versions (SXMI_VERSIONS_GET) and records the version of XMB.
#ifndef VELOTRIX_XMI_VERSIONS_H_
#define VELOTRIX_XMI_VERSIONS_H_

#include <string>
#include <string_view>

#include "platform/status.h"
#include "rfc/call_values.h"
#include "rfc/connection.h"
#include "seam/rfc_library.h"

namespace velotrix {

// The XMB version recorded before any version check: three blanks.
inline constexpr std::string_view kNoXmbVersion = "   ";

// SXMI_VERSIONS_GET for the interface (blank-filled to 3 characters, required) with
// the table VERSIONS of SXMIVERS rows (INTERFACE 3, VERSION 10).
FunctionCall sxmi_versions_get(std::string_view interface_name);

// The version check step: on success the rows' XMB version goes to
// `*xmb_version` (which keeps its value when no row names XMB); otherwise
// the failure text of the outcome.
StepResult xmi_versions_check(Connection* connection, std::string* xmb_version);

// The version recorded from a row's interface and version: `current` unless
// the interface, a blank and the version contain "XMB", then the first three
// characters of the version.
std::string xmb_version_of_row(std::string_view interface_name, std::string_view version,
                               const std::string& current);

}  // namespace velotrix

#endif  // VELOTRIX_XMI_VERSIONS_H_
