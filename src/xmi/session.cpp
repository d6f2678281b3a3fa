#include "xmi/session.h"

namespace velotrix {

namespace {

constexpr std::size_t kCompanyWidth = 16;
constexpr std::size_t kProductWidth = 16;
constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
constexpr std::size_t kSessionIdWidth = 24;

// A module of the XMI session: no tables.
CallOutcome call_module(RfcLibrary* library, RfcHandle handle, TraceLog* log, const char* function,
                        const RfcParameter* exporting, const RfcParameter* importing) {
  const RfcTable tables[] = {kEndOfTables};
  return call_function_module(library, handle, log, function, exporting, importing, tables);
}

// The outcome of a logon or logoff.
Status session_status(const CallOutcome& outcome, const XmiSession& session) {
  switch (outcome.code()) {
    case kRfcOk:
      return Status::Ok();
    case kRfcFailure:
      return Status::Error("RFC Failure raised...");
    case kRfcException:
      return Status::Error("Exception.: " + session.interface_name + "(" + session.version + ") " +
                           outcome.exception);
    case kRfcSystemException:
      return Status::Error("System exception raised...");
    default:
      return Status::Error("Other Failure raised...");
  }
}

}  // namespace

CallOutcome sxmi_logon(RfcLibrary* library, RfcHandle handle, TraceLog* log, std::string* company,
                       std::string* product, std::string* interface_value, std::string* version,
                       std::string* session_id) {
  const RfcParameter exporting[] = {char_parameter("EXTCOMPANY", company),
                                    char_parameter("EXTPRODUCT", product),
                                    char_parameter("INTERFACE", interface_value),
                                    char_parameter("VERSION", version), kEndOfParameters};
  const RfcParameter importing[] = {char_parameter("SESSIONID", session_id), kEndOfParameters};
  return call_module(library, handle, log, "SXMI_LOGON", exporting, importing);
}

CallOutcome sxmi_logoff(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                        std::string* interface_value) {
  const RfcParameter exporting[] = {char_parameter("INTERFACE", interface_value), kEndOfParameters};
  const RfcParameter importing[] = {kEndOfParameters};
  return call_module(library, handle, log, "SXMI_LOGOFF", exporting, importing);
}

Status xmi_logon(RfcLibrary* library, RfcHandle handle, TraceLog* log, const SystemProfile& profile,
                 const XmiSession& session) {
  std::string company = blank_filled(profile.extcompany, kCompanyWidth);
  std::string product = blank_filled(profile.extproduct, kProductWidth);
  std::string interface_value = blank_filled(session.interface_name, kInterfaceWidth);
  std::string version = blank_filled(session.version, kVersionWidth);
  std::string session_id(kSessionIdWidth, ' ');
  return session_status(
      sxmi_logon(library, handle, log, &company, &product, &interface_value, &version, &session_id),
      session);
}

Status xmi_logoff(RfcLibrary* library, RfcHandle handle, TraceLog* log, const XmiSession& session) {
  std::string interface_value = blank_filled(session.interface_name, kInterfaceWidth);
  return session_status(sxmi_logoff(library, handle, log, &interface_value), session);
}

}  // namespace velotrix
