#include "rfc/connection.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/text.h"
#include "rfc/call_values.h"

namespace velotrix {

namespace {

constexpr std::size_t kUserWidth = 12;
constexpr std::size_t kPasswordWidth = 10;
constexpr std::string_view kGatewayMode = "R/2";
constexpr std::string_view kDestinationFilePrefix = "SapRfc.";
constexpr std::string_view kLibraryDestinationFile = "SapRfc.ini";

// The working copies of the profile's connection fields (the two external
// names ride along unused) and the option records that point into them
// while the connection is opened.
struct OpenRequest {
  SystemProfile copies;
  ConnectionOptions connection_options{};
  GatewayOptions gateway_options{};
  ServerOptions server_options{};
};

const char* text_or_null(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

SystemProfile working_copies(const SystemProfile& profile, const Parameters& parameters) {
  SystemProfile copies = profile;
  // ",HOST=" and ",NO=" only clear their copy: no value is taken from the
  // parameters, so nobody who edits a sensor's parameters can direct a
  // profile's password to a host of their choosing.
  if (parameters.clear_host) copies.hostname.clear();
  if (parameters.clear_sysnr) copies.sysnr.clear();

  copies.user = blank_padded(copies.user, kUserWidth);
  copies.password = blank_padded(copies.password, kPasswordWidth);
  return copies;
}

void fill_connection_options(OpenRequest* request, CarriedSystemNumber* system_number) {
  const SystemProfile& copies = request->copies;
  ConnectionOptions& connection_options = request->connection_options;
  GatewayOptions& gateway_options = request->gateway_options;
  ServerOptions& server_options = request->server_options;
  connection_options.destination = copies.destination.c_str();
  connection_options.client = copies.client.c_str();
  connection_options.user = copies.user.c_str();
  connection_options.password = copies.password.c_str();
  connection_options.language = copies.language.c_str();
  connection_options.trace = 0;

  if (copies.mode == kGatewayMode) {
    gateway_options.gateway_host = text_or_null(copies.gwhost);
    gateway_options.gateway_service = text_or_null(copies.gwservice);
    connection_options.mode = kRfcModeGateway;
    connection_options.details = &gateway_options;
    return;
  }
  server_options.host_name = text_or_null(copies.hostname);
  // An empty system number keeps the one of the last connection.
  if (!copies.sysnr.empty()) system_number->value = decimal_value(copies.sysnr);
  server_options.system_number = system_number->value;
  server_options.gateway_host = text_or_null(copies.gwhost);
  server_options.gateway_service = text_or_null(copies.gwservice);
  connection_options.mode = kRfcModeServer;
  connection_options.details = &server_options;
}

// The connect string naming the destination of SapRfc.ini, from the
// profile's own fields (neither padded nor overridden).
std::string connect_string(const SystemProfile& profile) {
  std::string text = "CLIENT=";
  text += profile.client;
  text += " USER=";
  text += profile.user;
  text += " PASSWD=";
  text += profile.password;
  text += " LANG=D DEST=";
  text += profile.destination;
  return text;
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

}  // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    library_ = other.library_;
    handle_ = other.handle_;
    other.handle_ = 0;
  }
  return *this;
}

void Connection::close() {
  if (handle_ == 0 || library_ == nullptr) return;
  library_->RfcClose(handle_);
  handle_ = 0;
}

Connection open_rfc_connection(RfcLibrary* library, const SystemProfile& profile,
                               const Parameters& parameters, CarriedSystemNumber* system_number,
                               TraceLog* log) {
  OpenRequest request;
  request.copies = working_copies(profile, parameters);
  fill_connection_options(&request, system_number);

  InputFile destination_file;
  const std::string destination_path = std::string(kDestinationFilePrefix) + profile.destination;
  if (!open_input(destination_path, &destination_file)) {
    const RfcHandle handle = library->RfcOpen(&request.connection_options);
    log->line(static_cast<long>(handle), "RfcOpen called", "");
    return Connection(library, handle);
  }

  // A line for a person at a console: the monitor takes any text before or
  // inside its document as a broken document.
  if (parameters.verbose) write_stdout("* SapRfc.Ini.......: " + profile.destination + "<\n");
  if (!install_destination_file(&destination_file)) return Connection();

  const std::string connect = connect_string(profile);
  RfcErrorInfo error{};
  const RfcHandle handle = library->RfcOpenEx(connect.c_str(), &error);
  log->line(static_cast<long>(handle), "RfcOpenEx called", "");
  return Connection(library, handle);
}

}  // namespace velotrix
