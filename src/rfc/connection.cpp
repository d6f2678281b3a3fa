#include "rfc/connection.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/text.h"
#include "rfc/call_values.h"
#include "rfc/error_handler.h"

namespace velotrix {

namespace {

constexpr std::size_t kUserWidth = 12;
constexpr std::size_t kPasswordWidth = 10;
constexpr std::string_view kGatewayMode = "R/2";
constexpr std::string_view kDestinationFilePrefix = "SapRfc.";
constexpr std::string_view kLibraryDestinationFile = "SapRfc.ini";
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

// The request naming the destination of SapRfc.ini, with the profile's own
// logon fields (neither padded nor cleared).
OpenRequest destination_request(const SystemProfile& profile) {
  OpenRequest request;
  request.route = OpenRoute::kDestination;
  request.destination = profile.destination;
  request.client = profile.client;
  request.user = profile.user;
  request.password = profile.password;
  request.language = std::string(kDestinationLanguage);
  return request;
}

// Installs the destination file as SapRfc.ini, replacing that file at once
// so that no sensor reads half of it. A SapRfc.ini that already holds the
// same bytes is left as it is: sensors sharing a working directory then do
// not contend for the rename (which Windows refuses while another sensor's
// library reads the file). False when it could not be installed.
bool install_destination_file(InputFile* destination_file) {
  std::string content;
  const bool read = read_rest(destination_file, &content);
  destination_file->close();
  if (!read) return false;
  std::string installed;
  if (read_file(kLibraryDestinationFile, &installed) && installed == content) return true;
  return replace_file_atomically(kLibraryDestinationFile, content);
}

Connection opened(RfcLibrary* library, const OpenRequest& request, const char* operation,
                  std::string_view step, TraceLog* log) {
  set_fault_operation(operation);
  OpenOutcome outcome = library->open(request);
  Connection connection(std::move(outcome.connection), log);
  log->line(connection.number(), step, "");
  return connection;
}

}  // namespace

CallOutcome Connection::call(FunctionCall& call) {
  if (connection_ == nullptr) {
    CallOutcome closed;
    closed.result = CallResult::kFailure;
    closed.reason = "no open connection";
    return closed;
  }
  LoggedProgress progress(log_, connection_->number());
  set_fault_operation("RfcCall");
  CallOutcome outcome = connection_->call(call, progress);
  if (!outcome.aborted_in.empty()) rfc_error_handler(outcome.aborted_in, outcome.last_error);
  return outcome;
}

void Connection::close() {
  if (connection_ == nullptr) return;
  set_fault_operation("RfcClose");
  connection_.reset();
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
                               TraceLog* log) {
  // The system number is carried on even when a destination file opens the connection.
  const OpenRequest request = connection_request(profile, switches, system_number);

  InputFile destination_file;
  const std::string destination_path = std::string(kDestinationFilePrefix) + profile.destination;
  if (!open_input(destination_path, &destination_file)) {
    return opened(library, request, "RfcOpen", "RfcOpen called", log);
  }

  // A line for a person at a console: the monitor takes any text before or
  // inside its document as a broken document.
  if (switches.verbose) write_stdout("* SapRfc.Ini.......: " + profile.destination + "<\n");
  if (!install_destination_file(&destination_file)) return Connection();
  return opened(library, destination_request(profile), "RfcOpenEx", "RfcOpenEx called", log);
}

}  // namespace velotrix
