#include "xmi/session.h"

#include "rfc/call_values.h"

namespace velotrix {

namespace {

constexpr std::size_t kCompanyWidth = 16;
constexpr std::size_t kProductWidth = 16;
constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
constexpr std::size_t kSessionIdWidth = 24;

// The outcome of a logon or logoff, in the session's words.
StepResult session_result(const CallOutcome& outcome, const XmiSession& session) {
  const StepWording wording{
      Status::Error("RFC Failure raised..."),
      ErrorCode::kUnnumbered,
      "Exception.: " + session.interface_name + "(" + session.version + ") ",
      Status::Error("System exception raised..."),
      Status::Error("Other Failure raised..."),
  };
  return step_result(outcome, wording);
}

}  // namespace

FunctionCall sxmi_logon(const ExternalName& name, const XmiSession& session) {
  FunctionCall call;
  call.function = "SXMI_LOGON";
  call.exporting = {
      required_value(char_value("EXTCOMPANY", blank_filled(name.company, kCompanyWidth))),
      required_value(char_value("EXTPRODUCT", blank_filled(name.product, kProductWidth))),
      required_value(
          char_value("INTERFACE", blank_filled(session.interface_name, kInterfaceWidth))),
      required_value(char_value("VERSION", blank_filled(session.version, kVersionWidth))),
  };
  call.importing.push_back(char_value("SESSIONID", std::string(kSessionIdWidth, ' ')));
  return call;
}

FunctionCall sxmi_logoff(const XmiSession& session) {
  FunctionCall call;
  call.function = "SXMI_LOGOFF";
  call.exporting.push_back(required_value(
      char_value("INTERFACE", blank_filled(session.interface_name, kInterfaceWidth))));
  return call;
}

StepResult xmi_logon(Connection* connection, const ExternalName& name, const XmiSession& session) {
  FunctionCall call = sxmi_logon(name, session);
  return session_result(connection->call(call), session);
}

StepResult xmi_logoff(Connection* connection, const XmiSession& session) {
  FunctionCall call = sxmi_logoff(session);
  return session_result(connection->call(call), session);
}

}  // namespace velotrix
