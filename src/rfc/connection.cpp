#include "rfc/connection.h"

#include <string>
#include <string_view>
#include <utility>

#include "diag/failure_trace.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/text.h"
#include "rfc/call_values.h"
#include "rfc/failure_report.h"

namespace velotrix {

namespace {

constexpr std::size_t kUserWidth = 12;
constexpr std::size_t kPasswordWidth = 10;
constexpr std::string_view kGatewayMode = "R/2";
constexpr std::string_view kDestinationFilePrefix = "SapRfc.";
// The language a destination file's logon names.
constexpr std::string_view kDestinationLanguage = "D";

std::optional<std::string> given(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The call's two steps, as diagnostic lines under the connection's number.
class LoggedProgress : public CallProgress {
 public:
  LoggedProgress(TraceLog* log, unsigned number) : log_(log), number_(number) {}
  void sent() override {
    log_->line(number_, "RfcCall called", "");
    set_fault_operation("RfcReceive");
  }
  void received() override { log_->line(number_, "RfcReceive called", ""); }
  void noted(std::string_view step, std::string_view detail) override {
    log_->line(number_, step, detail);
  }

 private:
  TraceLog* log_;
  long number_;
};

// The request naming the destination of a destination file, with the
// profile's own logon fields (neither padded nor cleared).
OpenRequest destination_request(const SystemProfile& profile, std::string text) {
  OpenRequest request;
  request.route = OpenRoute::kDestination;
  request.destination = profile.destination;
  request.destination_text = std::move(text);
  request.client = profile.client;
  request.user = profile.user;
  request.password = profile.password;
  request.language = std::string(kDestinationLanguage);
  return request;
}

// The block of a failure of a library that writes none of its own; a
// library's own block is taken as written.
void trace_failure(const ConnectionRecords& records, RfcFailure* failure) {
  if (!records.sensor_traces) {
    failure->traced = true;
    return;
  }
  failure->traced = append_failure_trace(records.files->trace, records.files->old_trace,
                                         step_name(*failure), records.destination, failure->reason);
}

// The run's own copy of the destination file, for a library that reads it
// through RFC_INI: no other run of the directory writes or removes it.
// Should the deadline or a fault end the process while it is there, it is
// removed first. False when it could not be written.
bool install_copy(const std::string& copy, std::string_view text) {
  if (copy.empty()) return false;
  set_passing_file(host_path(copy));
  if (write_file(copy, text)) return true;
  remove_file(copy);
  set_passing_file("");
  return false;
}

void remove_copy(const std::string& copy) {
  if (copy.empty()) return;
  remove_file(copy);
  set_passing_file("");
}

Connection opened(RfcLibrary* library, const OpenRequest& request, const char* operation,
                  std::string_view step, ConnectionRecords records, std::string copy) {
  set_fault_operation(operation);
  OpenOutcome outcome = library->open(request);
  if (outcome.connection == nullptr) {
    remove_copy(copy);
    trace_failure(records, &outcome.failure);
    records.log->line(0, step, "");
    return Connection(std::move(outcome.failure));
  }
  TraceLog* log = records.log;
  Connection connection(std::move(outcome.connection), std::move(records), std::move(copy));
  log->line(connection.number(), step, "");
  return connection;
}

}  // namespace

Connection::Connection(Connection&& other) noexcept
    : connection_(std::move(other.connection_)),
      records_(std::move(other.records_)),
      copy_(std::exchange(other.copy_, std::string())),
      open_failure_(std::move(other.open_failure_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this == &other) return *this;
  close();
  connection_ = std::move(other.connection_);
  records_ = std::move(other.records_);
  copy_ = std::exchange(other.copy_, std::string());
  open_failure_ = std::move(other.open_failure_);
  return *this;
}

CallOutcome Connection::call(FunctionCall& call) {
  if (connection_ == nullptr) {
    RfcFailure closed;
    closed.kind = FailureKind::kRejected;
    closed.step = FailedStep::kSend;
    closed.reason = "no open connection";
    return {std::move(closed)};
  }
  LoggedProgress progress(records_.log, connection_->number());
  set_fault_operation("RfcCall");
  CallOutcome outcome = connection_->call(call, progress);
  if (outcome.failure.has_value()) trace_failure(records_, &*outcome.failure);
  return outcome;
}

void Connection::close() {
  if (connection_ != nullptr) {
    set_fault_operation("RfcClose");
    connection_.reset();
  }
  remove_copy(std::exchange(copy_, std::string()));
}

OpenRequest connection_request(const SystemProfile& profile, const OpenSwitches& switches,
                               CarriedSystemNumber* system_number) {
  SystemProfile copies = profile;
  // ",HOST=" and ",NO=" only clear their copy: no value is taken from the
  // parameters, so nobody who edits a sensor's parameters can direct a
  // profile's password to a host of their choosing.
  if (switches.clear_host) copies.hostname.clear();
  if (switches.clear_sysnr) copies.sysnr.clear();

  OpenRequest request;
  request.destination = copies.destination;
  request.client = copies.client;
  request.user = blank_padded(copies.user, kUserWidth);
  request.password = blank_padded(copies.password, kPasswordWidth);
  request.language = copies.language;
  request.gateway_host = given(copies.gwhost);
  request.gateway_service = given(copies.gwservice);
  if (copies.mode == kGatewayMode) {
    request.route = OpenRoute::kGateway;
    return request;
  }
  request.route = OpenRoute::kApplicationServer;
  request.host_name = given(copies.hostname);
  // An empty system number keeps the one of the last connection.
  if (!copies.sysnr.empty()) system_number->value = decimal_value(copies.sysnr);
  request.system_number = system_number->value;
  return request;
}

Connection open_rfc_connection(RfcLibrary* library, const SystemProfile& profile,
                               const OpenSwitches& switches, CarriedSystemNumber* system_number,
                               const ConnectionRecords& records) {
  ConnectionRecords own = records;
  own.destination = profile.destination;
  // The system number is carried on even when a destination file opens the connection.
  const OpenRequest request = connection_request(profile, switches, system_number);

  InputFile destination_file;
  const std::string destination_path = std::string(kDestinationFilePrefix) + profile.destination;
  if (!open_input(destination_path, &destination_file)) {
    return opened(library, request, "RfcOpen", "RfcOpen called", std::move(own), {});
  }

  // A line for a person at a console: the monitor takes any text before or
  // inside its document as a broken document.
  if (switches.verbose) write_stdout("* SapRfc.Ini.......: " + profile.destination + "<\n");
  std::string text;
  const bool read = read_rest(&destination_file, &text);
  destination_file.close();
  if (!read) return Connection();
  OpenRequest by_destination = destination_request(profile, std::move(text));
  std::string copy;
  if (library->wants_destination_copy()) {
    copy = records.files->destination_copy;
    if (!install_copy(copy, by_destination.destination_text)) return Connection();
    by_destination.destination_copy = copy;
  }
  return opened(library, by_destination, "RfcOpenEx", "RfcOpenEx called", std::move(own),
                std::move(copy));
}

}  // namespace velotrix
