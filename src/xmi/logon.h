// The XMI session: logon to the external monitoring interface
// (SXMI_LOGON) and logoff (SXMI_LOGOFF).
#ifndef VELOTRIX_XMI_LOGON_H_
#define VELOTRIX_XMI_LOGON_H_

#include <string>

#include "rfc/rfc_library.h"

extern std::string xmi_interface;  // the sub-interface sent at logon; three blanks until set
extern std::string xmi_version;    // its version; three blanks until set

// Calls SXMI_LOGON with the blank-filled company (16), product (16),
// interface (3) and version (10); `session_id` (24 characters) receives the
// session, `exception` the name on codes 2 and 3. Returns the RFC return code.
int sxmi_logon(RfcHandle handle, std::string* company, std::string* product,
               std::string* interface_value, std::string* version, std::string* session_id,
               std::string* exception);

// Calls SXMI_LOGOFF with the blank-filled interface (3). Returns the RFC return code.
int sxmi_logoff(RfcHandle handle, std::string* interface_value, std::string* exception);

// The logon and logoff steps: run_status "OK", or the failure text appended
// to output_buffer. Each returns the RFC return code.
int xmi_logon(RfcHandle handle);
int xmi_logoff(RfcHandle handle);

#endif  // VELOTRIX_XMI_LOGON_H_
