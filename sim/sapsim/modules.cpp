#include "sim/sapsim/modules.h"

#include <charconv>
#include <optional>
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

bool module_lacks(const SystemScenario* system, const std::string& function,
                  std::string_view name) {
  if (system == nullptr) return false;
  const auto f = system->functions.find(function);
  if (f == system->functions.end()) return false;
  for (const std::string& lacked : f->second.lacks) {
    if (lacked == name) return true;
  }
  return false;
}

// What the module receives of an importing parameter: nothing when the
// system's release of it lacks the parameter (a value sent anyway is
// ignored, as an SAP system ignores parameters it does not know), else the
// text sent, empty when none was.
std::optional<std::string_view> received(const SystemScenario& system,
                                         const wire::CallRequest& request, std::string_view name) {
  if (module_lacks(&system, request.function, name)) return std::nullopt;
  return parameter(request, name);
}

wire::Outcome exception(const std::string& function, const std::string& name, int rc = 2) {
  return wire::Outcome{rc, name, function + ": exception " + name, wire::TraceMode::reason, {}};
}

// ---- layouts and rows -------------------------------------------------------------

wire::ValueKind kind_of(FieldType type) {
  switch (type) {
    case FieldType::raw:
      return wire::ValueKind::bytes;
    case FieldType::int4:
      return wire::ValueKind::integer;
    case FieldType::chars:
      break;
  }
  return wire::ValueKind::chars;
}

// The fields of a table's rows, back to back in the order given.
wire::TableDescription described_table(const std::string& name,
                                       const std::vector<LayoutField>& fields) {
  wire::TableDescription t{name, 0, {}};
  for (const LayoutField& f : fields) {
    t.fields.push_back({f.name, kind_of(f.type), f.length, t.row_length});
    t.row_length += f.length;
  }
  return t;
}

const std::vector<LayoutField>& standard_layout(const std::string& table) {
  static const std::vector<LayoutField> versions = {{"INTERFACE", FieldType::chars, 3},
                                                    {"VERSION", FieldType::chars, 10}};
  static const std::vector<LayoutField> servers = {{"HOSTADR", FieldType::raw, 4},
                                                   {"SERVNO", FieldType::raw, 2}};
  static const std::vector<LayoutField> work_processes = [] {
    std::vector<LayoutField> fields;
    for (const RowField& f : wp_fields()) fields.push_back({f.name, FieldType::chars, f.length});
    return fields;
  }();
  if (table == "VERSIONS") return versions;
  if (table == "SRV_LIST_NUMBERS") return servers;
  return work_processes;
}

wire::TableDescription table_of(const SystemScenario* system, const std::string& function,
                                const std::string& table) {
  const std::vector<LayoutField>* own =
      system == nullptr ? nullptr : own_layout(*system, function, table);
  return described_table(table, own != nullptr ? *own : standard_layout(table));
}

// An integer field's digits as its four bytes, least significant first (the
// order of the machines the stand-ins run on); 0 for anything else.
void put_integer(std::string_view digits, char* target) {
  std::int32_t n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  const auto u = static_cast<std::uint32_t>(n);
  for (int i = 0; i < 4; ++i) target[i] = static_cast<char>(u >> (8 * i));
}

// One row in the table's layout: each field named in `values` set,
// characters blank-filled or cut, raw bytes zero-filled or cut; the others
// at their initial value. A value for a field the layout lacks is dropped.
std::string layout_row(const wire::TableDescription& t, const FieldValues& values) {
  std::string row(t.row_length, '\0');
  for (const wire::FieldDescription& f : t.fields) {
    if (f.kind == wire::ValueKind::chars) row.replace(f.offset, f.length, f.length, ' ');
  }
  for (const auto& [name, value] : values) {
    for (const wire::FieldDescription& f : t.fields) {
      if (f.name != name) continue;
      if (f.kind == wire::ValueKind::integer) {
        put_integer(value, row.data() + f.offset);
      } else {
        std::string bytes(std::string_view(value).substr(0, f.length));
        bytes.resize(f.length, f.kind == wire::ValueKind::chars ? ' ' : '\0');
        row.replace(f.offset, f.length, bytes);
      }
      break;
    }
  }
  return row;
}

wire::TableRows version_table(const SystemScenario& system, const std::vector<VersionRow>& rows,
                              std::string_view wanted) {
  const wire::TableDescription t = table_of(&system, "SXMI_VERSIONS_GET", "VERSIONS");
  wire::TableRows table{"VERSIONS", t.row_length, 0, ""};
  for (const VersionRow& row : rows) {
    if (wanted != "*" && trim_blanks(row.interface) != wanted) continue;
    table.rows += layout_row(t, {{"INTERFACE", row.interface}, {"VERSION", row.version}});
    ++table.row_count;
  }
  return table;
}

// Without the parameter INTERFACE the module answers every interface's rows.
wire::CallAnswer versions_get(const SystemScenario& system, const std::vector<VersionRow>& rows,
                              const wire::CallRequest& request) {
  const std::optional<std::string_view> interface = received(system, request, "INTERFACE");
  wire::CallAnswer answer;
  answer.tables.push_back(version_table(system, rows, interface ? trim_blanks(*interface) : "*"));
  return answer;
}

bool blank_if_received(const std::optional<std::string_view>& value) {
  return value && trim_blanks(*value).empty();
}

// A versions row that the logon's interface and version select; a
// parameter the module lacks selects every row.
bool selects(const std::optional<std::string_view>& wanted, std::string_view value) {
  return !wanted || trim_blanks(*wanted) == trim_blanks(value);
}

wire::CallAnswer logon(const SystemScenario& system, XmiState& state,
                       const wire::CallRequest& request) {
  const std::string function = request.function;
  wire::CallAnswer answer;
  if (state.session_open) {
    answer.outcome = exception(function, "ALREADY_LOGGED_ON");
    return answer;
  }
  if (blank_if_received(received(system, request, "EXTCOMPANY")) ||
      blank_if_received(received(system, request, "EXTPRODUCT"))) {
    answer.outcome = exception(function, "INVALID_PARAMETERS");
    return answer;
  }
  const std::optional<std::string_view> interface = received(system, request, "INTERFACE");
  const std::optional<std::string_view> version = received(system, request, "VERSION");
  bool interface_known = false;
  bool version_known = false;
  for (const VersionRow& row : system.versions) {
    if (!selects(interface, row.interface)) continue;
    interface_known = true;
    version_known = version_known || selects(version, row.version);
  }
  if (!interface_known) {
    answer.outcome = exception(function, "UNKNOWN_INTERFACE");
  } else if (!version_known) {
    answer.outcome = exception(function, "UNKNOWN_VERSION");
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
  const std::string& function = request.function;
  const wire::TableDescription servers = table_of(&system, function, "SRV_LIST_NUMBERS");
  answer.tables.push_back({"SRV_LIST_NUMBERS", servers.row_length, 0, ""});
  const std::vector<LayoutField>* own = own_layout(system, function, "WP_LIST_NAMES");
  if (own == nullptr) {
    wire::TableRows wp{"WP_LIST_NAMES", kWpRowLength, count, ""};
    for (const std::string& row : system.work_processes) wp.rows += row;
    answer.tables.push_back(std::move(wp));
    return answer;
  }
  const wire::TableDescription t = described_table("WP_LIST_NAMES", *own);
  wire::TableRows wp{"WP_LIST_NAMES", t.row_length, 0, ""};
  for (const FieldValues& values : system.work_process_values) {
    wp.rows += layout_row(t, values);
    ++wp.row_count;
  }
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

// What SAP answers a user who may not read the descriptions of functions
// (no S_RFC authorization for the function groups of the metadata lookup).
void refuse(wire::FunctionDescription& d, const XmiState& state) {
  std::string user(trim_blanks(state.user));
  for (char& c : user) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  d = wire::FunctionDescription{false,
                                d.function,
                                {},
                                {},
                                "RFC_NO_AUTHORITY",
                                "User " + user +
                                    " has no RFC authorization for function module "
                                    "RFC_METADATA_GET."};
}

wire::FunctionDescription describe(const SystemScenario* system, const std::string& function) {
  wire::FunctionDescription d;
  d.function = function;
  d.found = true;
  for (const SentParameter& p : sent_parameters(function)) {
    if (!module_lacks(system, function, p.name))
      d.parameters.push_back(sent_chars(p.name, p.length));
  }
  if (function == "SXMI_VERSIONS_GET") {
    d.tables = {table_of(system, function, "VERSIONS")};
  } else if (function == "SXMI_LOGON") {
    d.parameters.push_back({"SESSIONID", wire::Direction::received, wire::ValueKind::chars, 24});
  } else if (function == "SXMI_XMB_WP_LIST_READ") {
    d.parameters.push_back(
        {"NUMBER_OF_ENTRIES", wire::Direction::received, wire::ValueKind::integer, 4});
    d.tables = {table_of(system, function, "SRV_LIST_NUMBERS"),
                table_of(system, function, "WP_LIST_NAMES")};
  } else if (function != "SXMI_LOGOFF") {
    d.found = false;
  }
  return d;
}

bool module_missing(const SystemScenario& system, const std::string& function) {
  const auto f = system.functions.find(function);
  return f != system.functions.end() && f->second.missing;
}

}  // namespace

std::vector<wire::FunctionDescription> module_descriptions(const SystemScenario& system,
                                                           const XmiState& state) {
  std::vector<wire::FunctionDescription> list;
  for (const char* function :
       {"SXMI_VERSIONS_GET", "SXMI_LOGON", "SXMI_XMB_WP_LIST_READ", "SXMI_LOGOFF"}) {
    list.push_back(describe_module(system, state, function));
  }
  return list;
}

wire::FunctionDescription describe_module(const std::string& function) {
  return describe(nullptr, function);
}

wire::FunctionDescription describe_module(const SystemScenario& system, const XmiState& state,
                                          const std::string& function) {
  wire::FunctionDescription d = describe(&system, function);
  if (module_missing(system, function)) {
    d = wire::FunctionDescription{};
    d.function = function;
  }
  if (system.metadata_refused) refuse(d, state);
  return d;
}

bool has_own_layouts(const SystemScenario& system) {
  for (const auto& [name, d] : system.functions) {
    if (!d.layouts.empty()) return true;
  }
  return false;
}

std::string unreachable_reason(const std::string& host, unsigned port) {
  return "partner '" + host + ":" + std::to_string(port) + "' not reached";
}

std::vector<std::string> unreachable_block(const std::string& host, unsigned port) {
  const std::string partner = host + ":" + std::to_string(port);
  const std::pair<const char*, std::string> lines[] = {
      {"LOCATION", "CPIC (TCP/IP) on local host with Unicode"},
      {"ERROR", unreachable_reason(host, port)},
      {"TIME", "Thu Jan  1 00:00:00 2026"},
      {"RELEASE", "753"},
      {"COMPONENT", "NI (network interface)"},
      {"VERSION", "40"},
      {"RC", "-10"},
      {"MODULE", "nixxi.cpp"},
      {"LINE", "3286"},
      {"DETAIL", "NiPConnect2: " + partner},
      {"SYSTEM CALL", "connect"},
      {"ERRNO", "111"},
      {"ERRNO TEXT", "ECONNREFUSED: Connection refused"},
      {"COUNTER", "1"}};
  std::vector<std::string> block;
  for (const auto& [label, text] : lines) block.push_back(fixed_width(label, 12) + text);
  return block;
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
  if (f == "SXMI_VERSIONS_GET") return versions_get(system, system.versions, request);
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
  if (d.missing) {
    plan.answer.outcome = exception(request.function, "CALL_FUNCTION_NOT_FOUND", 3);
    return plan;
  }
  plan.at_call = d.at_call;
  plan.delay_ms = d.delay_ms;
  plan.action = d.drop ? CallAction::drop : d.garbage ? CallAction::garbage : CallAction::answer;
  if (d.rc != 0) {
    plan.code_at_call = d.at_call;
    plan.answer.outcome = scripted_failure(request.function, d);
  } else if (d.rows && request.function == "SXMI_VERSIONS_GET") {
    plan.answer = versions_get(system, *d.rows, request);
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
