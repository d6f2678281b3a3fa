#include "rfc/connection.h"

#include <climits>
#include <string>
#include <string_view>

#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/call_values.h"
#include "run/command_line.h"

namespace {

constexpr std::size_t kUserWidth = 12;
constexpr std::size_t kPasswordWidth = 10;
constexpr std::string_view kGatewayMode = "R/2";
constexpr std::string_view kDestinationFilePrefix = "SapRfc.";
constexpr std::string_view kLibraryDestinationFile = "SapRfc.ini";

// The working copies of the profile's connection fields (the two external
// names ride along unused). They live for the whole process because the
// records below point into them while a connection is open.
SystemProfile copies;
ConnectionOptions connection_options;
GatewayOptions gateway_options;
ServerOptions server_options = {nullptr, 0, nullptr, nullptr};

const char* text_or_null(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// The decimal value of the leading digits (after blanks and a sign), as
// atoi reads it; a value beyond the range of int stops at its limit.
int decimal_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

void take_working_copies() {
  copies = system_profile;

  // ",HOST=" and ",NO=" only clear their copy: no value is taken from the
  // parameters, so nobody who edits a sensor's parameters can direct a
  // profile's password to a host of their choosing.
  if (param_upper.find(",HOST=") != std::string::npos) copies.hostname.clear();
  if (param_upper.find(",NO=") != std::string::npos) copies.sysnr.clear();

  copies.user = blank_padded(copies.user, kUserWidth);
  copies.password = blank_padded(copies.password, kPasswordWidth);
}

void fill_connection_options() {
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
  if (!copies.sysnr.empty()) server_options.system_number = decimal_value(copies.sysnr);
  server_options.gateway_host = text_or_null(copies.gwhost);
  server_options.gateway_service = text_or_null(copies.gwservice);
  connection_options.mode = kRfcModeServer;
  connection_options.details = &server_options;
}

// The connect string naming the destination of SapRfc.ini, from the
// profile's own fields (neither padded nor overridden).
std::string connect_string() {
  std::string text = "CLIENT=";
  text += system_profile.client;
  text += " USER=";
  text += system_profile.user;
  text += " PASSWD=";
  text += system_profile.password;
  text += " LANG=D DEST=";
  text += system_profile.destination;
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
  close_input(destination_file);
  if (!read) return false;
  std::string installed;
  if (read_file(kLibraryDestinationFile, &installed) && installed == content) return true;
  return replace_file_atomically(kLibraryDestinationFile, content);
}

}  // namespace

RfcHandle open_rfc_connection() {
  take_working_copies();
  fill_connection_options();

  InputFile destination_file;
  const std::string destination_path =
      std::string(kDestinationFilePrefix) + system_profile.destination;
  if (!open_input(destination_path, &destination_file)) {
    const RfcHandle handle = RfcOpen(&connection_options);
    trace_line(static_cast<long>(handle), "RfcOpen called", "");
    return handle;
  }

  write_stdout("* SapRfc.Ini.......: " + system_profile.destination + "<\n");
  if (!install_destination_file(&destination_file)) return 0;

  const std::string connect = connect_string();
  RfcErrorInfo error{};
  const RfcHandle handle = RfcOpenEx(connect.c_str(), &error);
  trace_line(static_cast<long>(handle), "RfcOpenEx called", "");
  return handle;
}
