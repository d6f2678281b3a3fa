// Test helpers for the stand-ins' core and sapsim, in-process, over the
// helpers of sim_process.h: opens and calls in the core's own types, and the
// four function modules called as the sensor calls them, through its seam
// (CoreLibrary).
#ifndef VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_
#define VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/rfclib/core_library.h"
#include "sim/rfclib/sim_process.h"
#include "sim/rfclib/standin.h"

namespace velotrix {

// The seam's kinds and steps by their names in the test's messages.
void PrintTo(FailureKind kind, std::ostream* out);
void PrintTo(FailedStep step, std::ostream* out);

}  // namespace velotrix

namespace standin {

// ---- the core's own types ------------------------------------------------------

// Opens as the classic RfcOpen does, in application-server or gateway mode.
Handle open_server(const std::string& host, long long sysnr, const char* client, const char* user,
                   const char* password, const char* language = "E");
Handle open_gateway(const char* host, const char* service, const char* client, const char* user,
                    const char* password, const char* language = "E");

// What send_call() and receive_answer() returned; -1 for one not called.
struct CoreCall {
  int call_rc = -1;
  int receive_rc = -1;
  std::string exception;
  int rc() const { return call_rc != kOk ? call_rc : receive_rc; }
};

// Calls `function` without values or tables.
CoreCall call_plain(Handle handle, const char* function);

// ---- through the sensor's seam ---------------------------------------------------

velotrix::RfcLibrary& core_library();

// Opens with the route of the request; the failure when the open failed,
// and its reason.
struct SeamOpen {
  std::unique_ptr<velotrix::RfcConnection> connection;
  velotrix::RfcFailure failure;
  std::string reason;  // failure.reason
};
SeamOpen open_seam(const velotrix::OpenRequest& request);

velotrix::OpenRequest server_request(std::optional<std::string> host, int sysnr, std::string client,
                                     std::string user, std::string password,
                                     std::string language = "E");
velotrix::OpenRequest gateway_request(std::optional<std::string> host,
                                      std::optional<std::string> service, std::string client,
                                      std::string user, std::string password,
                                      std::string language = "E");
velotrix::OpenRequest destination_request(std::string destination, std::string client,
                                          std::string user, std::string password,
                                          std::string language);

// The four function modules with the values and tables the sensor gives
// them (characters blank-filled to their widths), and any other module
// without values or tables.
velotrix::FunctionCall versions_get(std::string_view interface_name);
velotrix::FunctionCall logon(std::string_view company, std::string_view product,
                             std::string_view interface_name, std::string_view version,
                             std::size_t session_width = 24);
velotrix::FunctionCall wp_list_read(std::string_view user);
velotrix::FunctionCall logoff(std::string_view interface_name);
velotrix::FunctionCall other_function(std::string_view function);

// `call` with only the fields named in `used` of its table `table` marked used.
velotrix::FunctionCall with_used(velotrix::FunctionCall call, std::size_t table,
                                 std::initializer_list<std::string_view> used);

// A WP_LIST_NAMES row as wp_list_read() gets it back: the fields named in
// `values` with their values, every field blank-filled to its length.
velotrix::CallRow wp_list_row(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// A call through the seam: its outcome, the steps it told ("sent",
// "received", in the order told), and the call with what came back.
struct SeamCall {
  velotrix::CallOutcome outcome;
  std::vector<std::string> told;
  velotrix::FunctionCall call;

  // The call's failure; throws (failing the test) when it succeeded.
  const velotrix::RfcFailure& failure() const { return outcome.failure.value(); }
  const std::vector<velotrix::CallRow>& rows(std::size_t table = 0) const {
    return call.tables.at(table).rows;
  }
  const velotrix::CallValue& importing(std::size_t value = 0) const {
    return call.importing.at(value);
  }
};
SeamCall run(velotrix::RfcConnection& connection, velotrix::FunctionCall call);

// Logs on to XMI with values the default scenario accepts.
SeamCall logon_ok(velotrix::RfcConnection& connection);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_
