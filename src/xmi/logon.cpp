#include "xmi/logon.h"

#include "config/system_profile.h"
#include "output/document.h"
#include "rfc/call_values.h"
#include "run/single_run.h"

std::string xmi_interface = "   ";
std::string xmi_version = "   ";

namespace {

constexpr std::size_t kCompanyWidth = 16;
constexpr std::size_t kProductWidth = 16;
constexpr std::size_t kInterfaceWidth = 3;
constexpr std::size_t kVersionWidth = 10;
constexpr std::size_t kSessionIdWidth = 24;

// A module of the XMI session: no tables.
int call_module(RfcHandle handle, const char* function, const RfcParameter* exporting,
                const RfcParameter* importing, std::string* exception) {
  const RfcTable tables[] = {kEndOfTables};
  return call_function_module(handle, function, exporting, importing, tables, exception);
}

// The outcome of a logon or logoff: run_status "OK" on 0, else the failure text.
void act_on_code(int code, const std::string& exception) {
  switch (code) {
    case kRfcOk:
      run_status = "OK";
      break;
    case kRfcFailure:
      output_buffer += "RFC Failure raised...";
      break;
    case kRfcException:
      output_buffer += "Exception.: " + xmi_interface + "(" + xmi_version + ") " + exception;
      break;
    case kRfcSystemException:
      output_buffer += "System exception raised...";
      break;
    default:
      output_buffer += "Other Failure raised...";
      break;
  }
}

}  // namespace

int sxmi_logon(RfcHandle handle, std::string* company, std::string* product,
               std::string* interface_value, std::string* version, std::string* session_id,
               std::string* exception) {
  const RfcParameter exporting[] = {char_parameter("EXTCOMPANY", company),
                                    char_parameter("EXTPRODUCT", product),
                                    char_parameter("INTERFACE", interface_value),
                                    char_parameter("VERSION", version), kEndOfParameters};
  const RfcParameter importing[] = {char_parameter("SESSIONID", session_id), kEndOfParameters};
  return call_module(handle, "SXMI_LOGON", exporting, importing, exception);
}

int sxmi_logoff(RfcHandle handle, std::string* interface_value, std::string* exception) {
  const RfcParameter exporting[] = {char_parameter("INTERFACE", interface_value), kEndOfParameters};
  const RfcParameter importing[] = {kEndOfParameters};
  return call_module(handle, "SXMI_LOGOFF", exporting, importing, exception);
}

int xmi_logon(RfcHandle handle) {
  std::string company = blank_filled(system_profile.extcompany, kCompanyWidth);
  std::string product = blank_filled(system_profile.extproduct, kProductWidth);
  std::string interface_value = blank_filled(xmi_interface, kInterfaceWidth);
  std::string version = blank_filled(xmi_version, kVersionWidth);
  std::string session_id(kSessionIdWidth, ' ');
  std::string exception;
  const int code =
      sxmi_logon(handle, &company, &product, &interface_value, &version, &session_id, &exception);
  act_on_code(code, exception);
  return code;
}

int xmi_logoff(RfcHandle handle) {
  std::string interface_value = blank_filled(xmi_interface, kInterfaceWidth);
  std::string exception;
  const int code = sxmi_logoff(handle, &interface_value, &exception);
  act_on_code(code, exception);
  return code;
}
