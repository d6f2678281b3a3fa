#include "sim/sapsim/modules.h"

#include <random>
#include <string_view>

namespace sapsim {

namespace {

constexpr const char* kSimulatedException = "SIMULATED_EXCEPTION";

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trim_trailing(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The text of an exporting parameter; empty when it was not sent.
std::string_view parameter(const wire::CallRequest& request, std::string_view name) {
  for (const wire::Value& v : request.exporting) {
    if (v.name == name && v.kind != wire::ValueKind::integer) return v.bytes;
  }
  return {};
}

wire::Outcome exception(const std::string& function, const std::string& name, int rc = 2) {
  return wire::Outcome{rc, name, function + ": exception " + name, wire::TraceMode::reason, {}};
}

wire::TableRows version_table(const std::vector<VersionRow>& rows, std::string_view wanted) {
  wire::TableRows table{"VERSIONS", kVersionRowLength, 0, ""};
  for (const VersionRow& row : rows) {
    if (wanted != "*" && trim_blanks(row.interface) != wanted) continue;
    table.rows += fixed_width(row.interface, 3) + fixed_width(row.version, 10);
    ++table.row_count;
  }
  return table;
}

wire::CallAnswer versions_get(const std::vector<VersionRow>& rows,
                              const wire::CallRequest& request) {
  wire::CallAnswer answer;
  answer.tables.push_back(version_table(rows, trim_blanks(parameter(request, "INTERFACE"))));
  return answer;
}

wire::CallAnswer logon(const SystemScenario& system, XmiState& state,
                       const wire::CallRequest& request) {
  const std::string function = request.function;
  wire::CallAnswer answer;
  if (trim_blanks(parameter(request, "EXTCOMPANY")).empty() ||
      trim_blanks(parameter(request, "EXTPRODUCT")).empty()) {
    answer.outcome = exception(function, "EXTCOMPANY_OR_PRODUCT_EMPTY");
    return answer;
  }
  const std::string_view interface = trim_blanks(parameter(request, "INTERFACE"));
  const std::string_view version = trim_blanks(parameter(request, "VERSION"));
  bool interface_known = false;
  bool version_known = false;
  for (const VersionRow& row : system.versions) {
    if (trim_blanks(row.interface) != interface) continue;
    interface_known = true;
    version_known = version_known || trim_blanks(row.version) == version;
  }
  if (!interface_known) {
    answer.outcome = exception(function, "INTERFACE_NOT_SUPPORTED");
  } else if (!version_known) {
    answer.outcome = exception(function, "VERSION_NOT_SUPPORTED");
  } else {
    state.session_open = true;
    answer.importing.push_back({"SESSIONID", wire::ValueKind::chars, new_session_id(), 0});
  }
  return answer;
}

wire::CallAnswer wp_list_read(const SystemScenario& system, const XmiState& state,
                              const wire::CallRequest& request) {
  wire::CallAnswer answer;
  if (!state.session_open) {
    answer.outcome = exception(request.function, "NOT_LOGGED_ON");
    return answer;
  }
  const auto count = static_cast<std::uint32_t>(system.work_processes.size());
  answer.importing.push_back(
      {"NUMBER_OF_ENTRIES", wire::ValueKind::integer, "", static_cast<std::int32_t>(count)});
  wire::TableRows wp{"WP_LIST_NAMES", kWpRowLength, count, ""};
  for (const std::string& row : system.work_processes) wp.rows += row;
  answer.tables.push_back({"SRV_LIST_NUMBERS", 6, 0, ""});
  answer.tables.push_back(std::move(wp));
  return answer;
}

wire::CallAnswer logoff(XmiState& state, const wire::CallRequest& request) {
  wire::CallAnswer answer;
  if (!state.session_open) {
    answer.outcome = exception(request.function, "NOT_LOGGED_ON");
  } else {
    state.session_open = false;
  }
  return answer;
}

// The scripted failure of a directive with a non-zero code.
wire::Outcome scripted_failure(const std::string& function, const FunctionDirective& d) {
  wire::Outcome o;
  o.rc = d.rc;
  if (d.rc == 2 || d.rc == 3) o.exception = d.exception.value_or(kSimulatedException);
  o.reason = function + ": simulated failure";
  return o;
}

// A directive's reason and trace settings shape every failure of its module.
void apply_trace_settings(const FunctionDirective& d, wire::Outcome& o) {
  if (o.rc == 0) return;
  if (d.reason) o.reason = *d.reason;
  if (d.trace_lines) {
    o.trace = wire::TraceMode::lines;
    o.trace_lines = *d.trace_lines;
  }
  if (!d.trace) o.trace = wire::TraceMode::none;
}

wire::ParameterDescription sent_chars(const char* name, std::uint32_t length) {
  return {name, wire::Direction::sent, wire::ValueKind::chars, length};
}

wire::TableDescription versions_table() {
  return {
      "VERSIONS",
      kVersionRowLength,
      {{"INTERFACE", wire::ValueKind::chars, 3, 0}, {"VERSION", wire::ValueKind::chars, 10, 3}}};
}

wire::TableDescription server_list_table() {
  return {"SRV_LIST_NUMBERS",
          6,
          {{"HOSTADR", wire::ValueKind::bytes, 4, 0}, {"SERVNO", wire::ValueKind::bytes, 2, 4}}};
}

wire::TableDescription wp_list_table() {
  wire::TableDescription t{"WP_LIST_NAMES", kWpRowLength, {}};
  for (const RowField& f : wp_fields()) {
    t.fields.push_back({f.name, wire::ValueKind::chars, f.length, f.offset});
  }
  return t;
}

}  // namespace

std::vector<wire::FunctionDescription> module_descriptions() {
  std::vector<wire::FunctionDescription> list;
  for (const char* function :
       {"SXMI_VERSIONS_GET", "SXMI_LOGON", "SXMI_XMB_WP_LIST_READ", "SXMI_LOGOFF"}) {
    list.push_back(describe_module(function));
  }
  return list;
}

wire::FunctionDescription describe_module(const std::string& function) {
  wire::FunctionDescription d;
  d.function = function;
  d.found = true;
  if (function == "SXMI_VERSIONS_GET") {
    d.parameters = {sent_chars("INTERFACE", 3)};
    d.tables = {versions_table()};
  } else if (function == "SXMI_LOGON") {
    d.parameters = {sent_chars("EXTCOMPANY", 16),
                    sent_chars("EXTPRODUCT", 16),
                    sent_chars("INTERFACE", 3),
                    sent_chars("VERSION", 10),
                    {"SESSIONID", wire::Direction::received, wire::ValueKind::chars, 24}};
  } else if (function == "SXMI_XMB_WP_LIST_READ") {
    d.parameters = {sent_chars("EXTERNAL_USER_NAME", 16),
                    sent_chars("INTERN_RFC_DEST", 32),
                    {"NUMBER_OF_ENTRIES", wire::Direction::received, wire::ValueKind::integer, 4}};
    d.tables = {server_list_table(), wp_list_table()};
  } else if (function == "SXMI_LOGOFF") {
    d.parameters = {sent_chars("INTERFACE", 3)};
  } else {
    d.found = false;
  }
  return d;
}

wire::Logon check_logon(const SystemScenario& system, const wire::OpenRequest& request,
                        std::string& reason) {
  if (!system.accounts) return wire::Logon::ok;
  const std::string_view client = trim_trailing(request.client);
  const std::string_view user = trim_trailing(request.user);
  const std::string_view password = trim_trailing(request.password);
  bool client_known = false;
  for (const Account& a : *system.accounts) {
    if (trim_trailing(a.client) != client) continue;
    client_known = true;
    if (equal_ignoring_case(trim_trailing(a.user), user) && trim_trailing(a.password) == password) {
      return wire::Logon::ok;
    }
  }
  if (!client_known) {
    reason = "Client " + std::string(client) + " is not available in this system";
    return wire::Logon::unknown_client;
  }
  reason = "Name or password is incorrect (repeat logon)";
  return wire::Logon::rejected;
}

wire::CallAnswer serve_module(const SystemScenario& system, XmiState& state,
                              const wire::CallRequest& request) {
  const std::string& f = request.function;
  if (f == "SXMI_VERSIONS_GET") return versions_get(system.versions, request);
  if (f == "SXMI_LOGON") return logon(system, state, request);
  if (f == "SXMI_XMB_WP_LIST_READ") return wp_list_read(system, state, request);
  if (f == "SXMI_LOGOFF") return logoff(state, request);
  wire::CallAnswer answer;
  answer.outcome = exception(f, "CALL_FUNCTION_NOT_FOUND", 3);
  return answer;
}

CallPlan plan_call(const SystemScenario& system, XmiState& state,
                   const wire::CallRequest& request) {
  CallPlan plan;
  const auto found = system.functions.find(request.function);
  if (found == system.functions.end()) {
    plan.answer = serve_module(system, state, request);
    return plan;
  }
  const FunctionDirective& d = found->second;
  plan.at_call = d.at_call;
  plan.delay_ms = d.delay_ms;
  plan.action = d.drop ? CallAction::drop : d.garbage ? CallAction::garbage : CallAction::answer;
  if (d.rc != 0) {
    plan.code_at_call = d.at_call;
    plan.answer.outcome = scripted_failure(request.function, d);
  } else if (d.rows && request.function == "SXMI_VERSIONS_GET") {
    plan.answer = versions_get(*d.rows, request);
  } else {
    plan.answer = serve_module(system, state, request);
  }
  apply_trace_settings(d, plan.answer.outcome);
  return plan;
}

std::string new_session_id() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id(24, '0');
  for (char& c : id) c = kDigits[generator() % 16];
  return id;
}

}  // namespace sapsim
