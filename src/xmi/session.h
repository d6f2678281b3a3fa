// The XMI session: logon to the external monitoring interface
// (SXMI_LOGON) and logoff (SXMI_LOGOFF), under the sub-interface and
// version the session logs on with.
#ifndef VELOTRIX_XMI_SESSION_H_
#define VELOTRIX_XMI_SESSION_H_

#include <string>

#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "platform/status.h"
#include "rfc/call_values.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// What a session logs on with: the sub-interface XMB and the version the
// version check recorded.
struct XmiSession {
  std::string interface_name;
  std::string version;
};

// Calls SXMI_LOGON with the blank-filled company (16), product (16),
// interface (3) and version (10); `session_id` (its width as given)
// receives the session.
CallOutcome sxmi_logon(RfcLibrary* library, RfcHandle handle, TraceLog* log, std::string* company,
                       std::string* product, std::string* interface_value, std::string* version,
                       std::string* session_id);

// Calls SXMI_LOGOFF with the blank-filled interface (3).
CallOutcome sxmi_logoff(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                        std::string* interface_value);

// The logon and logoff steps: success, or the failure text of the code.
Status xmi_logon(RfcLibrary* library, RfcHandle handle, TraceLog* log, const SystemProfile& profile,
                 const XmiSession& session);
Status xmi_logoff(RfcLibrary* library, RfcHandle handle, TraceLog* log, const XmiSession& session);

}  // namespace velotrix

#endif  // VELOTRIX_XMI_SESSION_H_
