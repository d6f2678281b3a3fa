// The XMI interface version check: asks the system for its interface
// versions (SXMI_VERSIONS_GET) and records the version of XMB.
#ifndef VELOTRIX_XMI_VERSIONS_H_
#define VELOTRIX_XMI_VERSIONS_H_

#include <string>
#include <string_view>

#include "rfc/rfc_library.h"

extern std::string xmb_version;      // three characters; three blanks until recorded
extern RfcTypeHandle sxmivers_type;  // row type of SXMIVERS, 0 until installed

// Calls SXMI_VERSIONS_GET with the 3-character `interface_value` and the
// table VERSIONS; on codes 2 and 3 `exception` receives the exception name.
// Returns the RFC return code.
int sxmi_versions_get(RfcHandle handle, std::string* interface_value, ItHandle versions,
                      std::string* exception);

// The version check step: sets run_status "OK" and records xmb_version, or
// appends its failure text to output_buffer. Returns the RFC return code.
int xmi_versions_check(RfcHandle handle);

// The version recorded from the rows: `current` unless a row's interface,
// a blank and its version contain "XMB", then the first three characters of
// the version of the last such row.
std::string xmb_version_of_row(std::string_view row, const std::string& current);

#endif  // VELOTRIX_XMI_VERSIONS_H_
