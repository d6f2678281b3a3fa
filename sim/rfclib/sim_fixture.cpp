#include "sim/rfclib/sim_fixture.h"

#include <cstring>

// The stand-ins' core, in-process.
using namespace standin;

namespace {

std::vector<std::string> table_lines(ItHandle t, unsigned width) {
  std::vector<std::string> rows;
  for (unsigned i = 1; i <= ItFill(t); ++i) {
    const char* line = static_cast<const char*>(ItGetLine(t, i));
    if (line == nullptr) {
      ADD_FAILURE() << "ItGetLine " << i;
      break;
    }
    rows.emplace_back(line, width);
  }
  return rows;
}

}  // namespace

RfcLibrary* core_library() {
  static CoreLibrary library;
  return &library;
}

// ---- the sensor's calls ------------------------------------------------------

RfcHandle open_server(const std::string& host, int sysnr, const char* client, const char* user,
                      const char* password, const char* language) {
  static ServerOptions server;
  static ConnectionOptions options;
  static std::string host_copy;
  host_copy = host;
  server = ServerOptions{host_copy.c_str(), sysnr, nullptr, nullptr};
  options = ConnectionOptions{"PRD", kRfcModeServer, &server, client, user, password, language, 0};
  return RfcOpen(&options);
}

RfcHandle open_gateway(const char* host, const char* service, const char* client, const char* user,
                       const char* password, const char* language) {
  GatewayOptions gateway{host, service};
  ConnectionOptions options{"PRD", kRfcModeGateway, &gateway, client, user, password, language, 0};
  return RfcOpen(&options);
}

// The sensor's own call routines, with a diagnostic stream that stays closed.
TraceLog* quiet_log() {
  static TraceLog log(false);
  return &log;
}

CallResult result_of(const CallOutcome& outcome) {
  return CallResult{outcome.call_code, outcome.receive_code, outcome.exception};
}

CallResult call_versions_get(RfcHandle h, const char* interface, std::vector<std::string>* rows) {
  static RfcTypeHandle type = 0;
  ItHandle versions = ItCreate("VERSIONS", kVersionsRowLength, 0, 0);
  EXPECT_NE(versions, nullptr);
  std::string value = blank_filled(interface, 3);
  const CallResult r =
      result_of(sxmi_versions_get(core_library(), h, quiet_log(), &type, &value, versions));
  if (rows != nullptr) *rows = table_lines(versions, kVersionsRowLength);
  EXPECT_EQ(ItDelete(versions), 0);
  return r;
}

CallResult call_logon(RfcHandle h, const char* company, const char* product, const char* interface,
                      const char* version, std::string* session_id, unsigned session_width) {
  std::string c = blank_filled(company, 16);
  std::string p = blank_filled(product, 16);
  std::string i = blank_filled(interface, 3);
  std::string v = blank_filled(version, 10);
  std::string session(session_width, '#');
  const CallResult r =
      result_of(sxmi_logon(core_library(), h, quiet_log(), &c, &p, &i, &v, &session));
  if (session_id != nullptr) *session_id = session;
  return r;
}

CallResult call_wp_list_read(RfcHandle h, const char* user, int* entries,
                             std::vector<std::string>* rows) {
  static WpListTypes types;
  ItHandle srv = ItCreate("SRV_LIST_NUMBERS", kSrvListRowLength, 0, 0);
  ItHandle wp = ItCreate("WP_LIST_NAMES", kWpListRowLength, 0, 0);
  EXPECT_NE(srv, nullptr);
  EXPECT_NE(wp, nullptr);
  std::string name = blank_filled(user, 16);
  std::string dest(32, ' ');
  std::int32_t number = -1;
  const CallResult r = result_of(sxmi_xmb_wp_list_read(core_library(), h, quiet_log(), &types,
                                                       &name, &dest, &number, srv, wp));
  if (entries != nullptr) *entries = number;
  if (rows != nullptr) *rows = table_lines(wp, kWpListRowLength);
  EXPECT_EQ(ItFill(srv), 0u);
  EXPECT_EQ(ItDelete(srv), 0);
  EXPECT_EQ(ItDelete(wp), 0);
  return r;
}

CallResult call_logoff(RfcHandle h, const char* interface) {
  std::string i = blank_filled(interface, 3);
  return result_of(sxmi_logoff(core_library(), h, quiet_log(), &i));
}

CallResult call_other(RfcHandle h, const char* function) {
  const RfcParameter none[] = {kEndOfParameters};
  const RfcTable tables[] = {kEndOfTables};
  return result_of(
      call_function_module(core_library(), h, quiet_log(), function, none, none, tables));
}

CallResult logon_ok(RfcHandle h) {
  return call_logon(h, "ACME", "VELOTRIX", "XMB", "0.1", nullptr);
}

ErrorRecord last_error() {
  RfcErrorInfo e;
  std::memset(&e, 0, sizeof e);
  RfcLastError(&e);
  return ErrorRecord{e.key, e.status, e.message, e.internal_status};
}
