#include "sim/rfclib/sim_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace velotrix {

void PrintTo(FailureKind kind, std::ostream* out) {
  switch (kind) {
    case FailureKind::kRejected:
      *out << "kRejected";
      return;
    case FailureKind::kAbapException:
      *out << "kAbapException";
      return;
    case FailureKind::kSystemException:
      *out << "kSystemException";
      return;
    case FailureKind::kOtherCode:
      *out << "kOtherCode";
      return;
    case FailureKind::kLogonRefused:
      *out << "kLogonRefused";
      return;
    case FailureKind::kConnectionBroken:
      *out << "kConnectionBroken";
      return;
    case FailureKind::kLibraryFault:
      *out << "kLibraryFault";
      return;
  }
  *out << "FailureKind " << static_cast<int>(kind);
}

void PrintTo(FailedStep step, std::ostream* out) {
  switch (step) {
    case FailedStep::kOpen:
      *out << "kOpen";
      return;
    case FailedStep::kOpenDestination:
      *out << "kOpenDestination";
      return;
    case FailedStep::kSend:
      *out << "kSend";
      return;
    case FailedStep::kReceive:
      *out << "kReceive";
      return;
    case FailedStep::kCreateTable:
      *out << "kCreateTable";
      return;
    case FailedStep::kInstallStructure:
      *out << "kInstallStructure";
      return;
    case FailedStep::kReadRows:
      *out << "kReadRows";
      return;
    case FailedStep::kDeleteTable:
      *out << "kDeleteTable";
      return;
    case FailedStep::kInLibrary:
      *out << "kInLibrary";
      return;
  }
  *out << "FailedStep " << static_cast<int>(step);
}

}  // namespace velotrix

namespace standin {

namespace {

using velotrix::CallTable;
using velotrix::CallValue;
using velotrix::FunctionCall;
using velotrix::RowField;
using velotrix::ValueType;

wire::OpenRequest logon_of(const char* client, const char* user, const char* password,
                           const char* language) {
  const auto text = [](const char* t) { return t == nullptr ? std::string() : std::string(t); };
  return wire::OpenRequest{wire::OpenVia::rfc_open, text(client), text(user), text(password),
                           text(language)};
}

std::string blank_filled(std::string_view value, std::size_t width) {
  std::string filled(value.substr(0, width));
  filled.resize(width, ' ');
  return filled;
}

CallValue chars(std::string name, std::string_view value, std::size_t width) {
  return CallValue{std::move(name), ValueType::kChar, blank_filled(value, width), 0};
}

// The fields of a WPLISTNMS row, each characters.
std::vector<RowField> wplistnms_fields() {
  const std::pair<const char*, std::size_t> fields[] = {
      {"WP_NO", 2},       {"WP_TYP", 3},     {"WP_PID", 8},     {"WP_STATUS", 7},
      {"WP_WAITING", 5},  {"WP_SEM", 2},     {"WP_RESTART", 4}, {"WP_DUMPS", 2},
      {"WP_CPU", 8},      {"WP_ELTIME", 6},  {"WP_MANDT", 3},   {"WP_BNAME", 12},
      {"WP_REPORT", 8},   {"WP_ACTION", 25}, {"WP_TABLE", 10},  {"WP_SERVER", 20},
      {"WP_WAITINF", 40}, {"WP_WAITTIM", 8},
  };
  std::vector<RowField> out;
  for (const auto& [name, length] : fields) out.push_back({name, ValueType::kChar, length});
  return out;
}

// Hears the steps of a call.
class StepLog : public velotrix::CallProgress {
 public:
  explicit StepLog(std::vector<std::string>& told) : told_(told) {}
  void sent() override { told_.push_back("sent"); }
  void received() override { told_.push_back("received"); }

 private:
  std::vector<std::string>& told_;
};

}  // namespace

// ---- the core's own types ------------------------------------------------------

Handle open_server(const std::string& host, long long sysnr, const char* client, const char* user,
                   const char* password, const char* language) {
  const Partner partner{false, host.c_str(), sysnr, nullptr};
  return open_connection(partner, logon_of(client, user, password, language), "RfcOpen");
}

Handle open_gateway(const char* host, const char* service, const char* client, const char* user,
                    const char* password, const char* language) {
  const Partner partner{true, host, 0, service};
  return open_connection(partner, logon_of(client, user, password, language), "RfcOpen");
}

CoreCall call_plain(Handle handle, const char* function) {
  CoreCall r;
  r.call_rc = send_call(handle, function, {}, {});
  if (r.call_rc != kOk) return r;
  char* exception = nullptr;
  r.receive_rc = receive_answer(handle, {}, {}, &exception);
  if (exception != nullptr) r.exception = exception;
  return r;
}

// ---- through the sensor's seam ---------------------------------------------------

velotrix::RfcLibrary& core_library() {
  static CoreLibrary library;
  return library;
}

SeamOpen open_seam(const velotrix::OpenRequest& request) {
  velotrix::OpenOutcome outcome = core_library().open(request);
  std::string reason = outcome.failure.reason;
  return SeamOpen{std::move(outcome.connection), std::move(outcome.failure), std::move(reason)};
}

velotrix::OpenRequest server_request(std::optional<std::string> host, int sysnr, std::string client,
                                     std::string user, std::string password, std::string language) {
  velotrix::OpenRequest r;
  r.route = velotrix::OpenRoute::kApplicationServer;
  r.destination = "PRD";
  r.host_name = std::move(host);
  r.system_number = sysnr;
  r.client = std::move(client);
  r.user = std::move(user);
  r.password = std::move(password);
  r.language = std::move(language);
  return r;
}

velotrix::OpenRequest gateway_request(std::optional<std::string> host,
                                      std::optional<std::string> service, std::string client,
                                      std::string user, std::string password,
                                      std::string language) {
  velotrix::OpenRequest r;
  r.route = velotrix::OpenRoute::kGateway;
  r.destination = "PRD";
  r.gateway_host = std::move(host);
  r.gateway_service = std::move(service);
  r.client = std::move(client);
  r.user = std::move(user);
  r.password = std::move(password);
  r.language = std::move(language);
  return r;
}

velotrix::OpenRequest destination_request(std::string destination, std::string client,
                                          std::string user, std::string password,
                                          std::string language) {
  velotrix::OpenRequest r;
  r.route = velotrix::OpenRoute::kDestination;
  r.destination = std::move(destination);
  r.client = std::move(client);
  r.user = std::move(user);
  r.password = std::move(password);
  r.language = std::move(language);
  return r;
}

FunctionCall versions_get(std::string_view interface_name) {
  FunctionCall call;
  call.function = "SXMI_VERSIONS_GET";
  call.exporting.push_back(chars("INTERFACE", interface_name, 3));
  call.tables.push_back(
      CallTable{"VERSIONS",
                "SXMIVERS",
                {{"INTERFACE", ValueType::kChar, 3}, {"VERSION", ValueType::kChar, 10}},
                {}});
  return call;
}

FunctionCall logon(std::string_view company, std::string_view product,
                   std::string_view interface_name, std::string_view version,
                   std::size_t session_width) {
  FunctionCall call;
  call.function = "SXMI_LOGON";
  call.exporting = {chars("EXTCOMPANY", company, 16), chars("EXTPRODUCT", product, 16),
                    chars("INTERFACE", interface_name, 3), chars("VERSION", version, 10)};
  call.importing.push_back(
      CallValue{"SESSIONID", ValueType::kChar, std::string(session_width, '#'), 0});
  return call;
}

FunctionCall wp_list_read(std::string_view user) {
  FunctionCall call;
  call.function = "SXMI_XMB_WP_LIST_READ";
  call.exporting = {chars("EXTERNAL_USER_NAME", user, 16), chars("INTERN_RFC_DEST", "", 32)};
  call.importing.push_back(CallValue{"NUMBER_OF_ENTRIES", ValueType::kInteger, "", -1});
  call.tables.push_back(
      CallTable{"SRV_LIST_NUMBERS",
                "SRVLISTNUM",
                {{"HOSTADR", ValueType::kBytes, 4}, {"SERVNO", ValueType::kBytes, 2}},
                {}});
  call.tables.push_back(CallTable{"WP_LIST_NAMES", "WPLISTNMS", wplistnms_fields(), {}});
  return call;
}

FunctionCall logoff(std::string_view interface_name) {
  FunctionCall call;
  call.function = "SXMI_LOGOFF";
  call.exporting.push_back(chars("INTERFACE", interface_name, 3));
  return call;
}

FunctionCall other_function(std::string_view function) {
  FunctionCall call;
  call.function = std::string(function);
  return call;
}

FunctionCall with_used(FunctionCall call, std::size_t table,
                       std::initializer_list<std::string_view> used) {
  for (RowField& field : call.tables.at(table).fields) {
    field.used = std::find(used.begin(), used.end(), field.name) != used.end();
  }
  return call;
}

velotrix::CallRow wp_list_row(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  velotrix::CallRow row;
  for (const RowField& field : wplistnms_fields()) {
    const auto given = std::find_if(values.begin(), values.end(),
                                    [&](const auto& value) { return value.first == field.name; });
    row.push_back(blank_filled(given == values.end() ? "" : given->second, field.length));
  }
  return row;
}

SeamCall run(velotrix::RfcConnection& connection, FunctionCall call) {
  SeamCall r;
  StepLog steps(r.told);
  r.outcome = connection.call(call, steps);
  r.call = std::move(call);
  return r;
}

SeamCall logon_ok(velotrix::RfcConnection& connection) {
  return run(connection, logon("ACME", "VELOTRIX", "XMB", "0.1"));
}

}  // namespace standin
