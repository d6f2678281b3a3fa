// The XMI session: logon to the external monitoring interface
// (SXMI_LOGON) and logoff (SXMI_LOGOFF), under the sub-interface and
// version the session logs on with.
#ifndef VELOTRIX_XMI_SESSION_H_
#define VELOTRIX_XMI_SESSION_H_

#include <string>
#include <string_view>

#include "platform/status.h"
#include "rfc/call_values.h"
#include "rfc/connection.h"
#include "seam/rfc_library.h"

namespace velotrix {

// What a session logs on with: the sub-interface XMB and the version the
// version check recorded.
struct XmiSession {
  std::string interface_name;
  std::string version;
};

// The external company and product the session logs on for.
struct ExternalName {
  std::string company;
  std::string product;
};

// SXMI_LOGON with the blank-filled company (16), product (16), interface
// (3) and version (10), all four required; SESSIONID (24) receives the session.
FunctionCall sxmi_logon(const ExternalName& name, const XmiSession& session);

// SXMI_LOGOFF with the blank-filled interface (3), required.
FunctionCall sxmi_logoff(const XmiSession& session);

// The logon and logoff steps: success, or the failure text of the outcome.
StepResult xmi_logon(Connection* connection, const ExternalName& name, const XmiSession& session);
StepResult xmi_logoff(Connection* connection, const XmiSession& session);

}  // namespace velotrix

#endif  // VELOTRIX_XMI_SESSION_H_
