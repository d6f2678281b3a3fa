#include "support/scripted_library.h"

#include <utility>

namespace velotrix {

// What the library and its connections share: the script, the records, and
// which connections are open. A connection may outlive the library object.
struct ScriptedLibrary::State {
  std::map<std::string, ScriptedSystem, std::less<>> systems;
  std::vector<RecordedOpen> opens;
  std::vector<RecordedCall> calls;
  std::vector<bool> open;  // by connection number - 1
  unsigned close_all_calls = 0;
  AbortHandler abort_handler = nullptr;
};

namespace {

std::string filled(std::string_view text, std::size_t width) {
  std::string value(text.substr(0, width));
  value.resize(width, ' ');
  return value;
}

// The failure's steps that are over before it: a failure in the sending
// step follows a send that went out unless it broke the connection, one in
// the answer's step likewise; reading and giving back the tables follow both.
bool sent_before(const RfcFailure& failure) {
  switch (failure.step) {
    case FailedStep::kSend:
      return !failure.ends_run();
    case FailedStep::kReceive:
    case FailedStep::kReadRows:
    case FailedStep::kDeleteTable:
      return true;
    default:
      return false;
  }
}

bool received_before(const RfcFailure& failure) {
  switch (failure.step) {
    case FailedStep::kReceive:
      return !failure.ends_run();
    case FailedStep::kReadRows:
    case FailedStep::kDeleteTable:
      return true;
    default:
      return false;
  }
}

void answer_values(const ScriptedAnswer& answer, std::vector<CallValue>* values) {
  for (CallValue& value : *values) {
    if (value.type == ValueType::kInteger) {
      if (const auto found = answer.integers.find(value.name); found != answer.integers.end()) {
        value.integer = found->second;
      }
      continue;
    }
    const auto found = answer.values.find(value.name);
    value.text = filled(found != answer.values.end() ? found->second : "", value.text.size());
  }
}

void answer_tables(const ScriptedAnswer& answer, std::vector<CallTable>* tables) {
  for (CallTable& table : *tables) {
    table.rows.clear();
    const auto found = answer.tables.find(table.name);
    if (found == answer.tables.end()) continue;
    for (const ScriptedRow& scripted : found->second) {
      CallRow& row = table.rows.emplace_back();
      for (const RowField& field : table.fields) {
        if (!field.used) continue;
        const auto value = scripted.find(field.name);
        row.push_back(filled(value != scripted.end() ? value->second : "", field.length));
      }
    }
  }
}

class ScriptedConnection : public RfcConnection {
 public:
  ScriptedConnection(std::shared_ptr<ScriptedLibrary::State> state, std::string system,
                     unsigned number)
      : state_(std::move(state)), system_(std::move(system)), number_(number) {}
  ~ScriptedConnection() override { state_->open[number_ - 1] = false; }

  unsigned number() const override { return number_; }

  CallOutcome call(FunctionCall& call, CallProgress& progress) override {
    state_->calls.push_back({system_, number_, call.function, call.exporting});
    if (!state_->open[number_ - 1]) {
      return {
          scripted_failure(FailureKind::kConnectionBroken, FailedStep::kSend, "connection closed")};
    }
    const ScriptedSystem& system = state_->systems.at(system_);
    const auto found = system.functions.find(call.function);
    if (found == system.functions.end()) {
      progress.sent();
      progress.received();
      return {scripted_failure(FailureKind::kSystemException, FailedStep::kReceive,
                               "function module " + call.function + " not found", "FU_NOT_FOUND")};
    }
    const ScriptedAnswer& answer = found->second;
    if (answer.failure.has_value()) {
      if (sent_before(*answer.failure)) progress.sent();
      if (received_before(*answer.failure)) progress.received();
      for (CallTable& table : call.tables) table.rows.clear();
      return {answer.failure};
    }
    progress.sent();
    answer_values(answer, &call.importing);
    answer_tables(answer, &call.tables);
    progress.received();
    return {};
  }

 private:
  std::shared_ptr<ScriptedLibrary::State> state_;
  std::string system_;
  unsigned number_;
};

}  // namespace

RfcFailure scripted_failure(FailureKind kind, FailedStep step, std::string reason,
                            std::string exception) {
  RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.reason = std::move(reason);
  failure.exception = std::move(exception);
  return failure;
}

ScriptedAnswer answer_rows(std::string table, std::vector<ScriptedRow> rows) {
  ScriptedAnswer answer;
  answer.tables.emplace(std::move(table), std::move(rows));
  return answer;
}

ScriptedAnswer answer_failure(RfcFailure failure) {
  ScriptedAnswer answer;
  answer.failure = std::move(failure);
  return answer;
}

ScriptedSystem monitored_system(std::vector<ScriptedRow> processes, std::string xmb_version) {
  ScriptedSystem system;
  system.functions["SXMI_VERSIONS_GET"] =
      answer_rows("VERSIONS", {{{"INTERFACE", "XMB"}, {"VERSION", std::move(xmb_version)}}});
  system.functions["SXMI_LOGON"].values["SESSIONID"] = "SESSION-1";
  system.functions["SXMI_XMB_WP_LIST_READ"] = answer_rows("WP_LIST_NAMES", std::move(processes));
  system.functions["SXMI_LOGOFF"] = {};
  return system;
}

ScriptedLibrary::ScriptedLibrary() : state_(std::make_shared<State>()) {}

ScriptedLibrary::~ScriptedLibrary() = default;

ScriptedSystem& ScriptedLibrary::system(const std::string& name) {
  return state_->systems[name];
}

const std::vector<RecordedOpen>& ScriptedLibrary::opens() const {
  return state_->opens;
}

const std::vector<RecordedCall>& ScriptedLibrary::calls() const {
  return state_->calls;
}

std::vector<std::string> ScriptedLibrary::functions_called() const {
  std::vector<std::string> functions;
  for (const RecordedCall& call : state_->calls) functions.push_back(call.function);
  return functions;
}

unsigned ScriptedLibrary::open_connections() const {
  unsigned count = 0;
  for (const bool open : state_->open) count += open ? 1 : 0;
  return count;
}

unsigned ScriptedLibrary::close_all_calls() const {
  return state_->close_all_calls;
}

AbortHandler ScriptedLibrary::abort_handler() const {
  return state_->abort_handler;
}

void ScriptedLibrary::set_abort_handler(AbortHandler handler) {
  state_->abort_handler = handler;
}

OpenOutcome ScriptedLibrary::open(const OpenRequest& request) {
  const FailedStep step =
      request.route == OpenRoute::kDestination ? FailedStep::kOpenDestination : FailedStep::kOpen;
  std::string reached;
  for (const std::optional<std::string>& name :
       {request.host_name, request.gateway_host, std::optional<std::string>(request.destination)}) {
    if (name.has_value() && state_->systems.count(*name) != 0) {
      reached = *name;
      break;
    }
  }
  RecordedOpen& record = state_->opens.emplace_back(RecordedOpen{request, reached, 0});
  OpenOutcome outcome;
  if (reached.empty()) {
    outcome.failure = scripted_failure(FailureKind::kConnectionBroken, step, "partner not reached");
    return outcome;
  }
  const ScriptedSystem& system = state_->systems.at(reached);
  if (system.open_failure.has_value()) {
    outcome.failure = *system.open_failure;
    return outcome;
  }
  state_->open.push_back(true);
  record.number = static_cast<unsigned>(state_->open.size());
  outcome.connection = std::make_unique<ScriptedConnection>(state_, reached, record.number);
  return outcome;
}

void ScriptedLibrary::close_all() {
  ++state_->close_all_calls;
  for (std::size_t i = 0; i < state_->open.size(); ++i) state_->open[i] = false;
}

const CallValue* value_named(const std::vector<CallValue>& values, std::string_view name) {
  for (const CallValue& value : values) {
    if (value.name == name) return &value;
  }
  return nullptr;
}

}  // namespace velotrix
