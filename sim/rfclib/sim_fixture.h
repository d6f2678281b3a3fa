// Test helpers for the stand-in's core and sapsim: the sensor's way of
// calling the four function modules, with its own call routines, through
// the core in-process (CoreLibrary), over the helpers of sim_process.h.
#ifndef VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_
#define VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_

#include <string>
#include <vector>

#include "rfc/call_values.h"
#include "rfc/rfc_library.h"
#include "sim/rfclib/core_library.h"
#include "sim/rfclib/sim_process.h"
#include "sim/rfclib/standin.h"
#include "usage/wp_list.h"
#include "xmi/session.h"
#include "xmi/versions.h"

using namespace velotrix;

// The core as the sensor's call routines take it.
RfcLibrary* core_library();

// ---- the sensor's calls (its own call routines) --------------------------------

RfcHandle open_server(const std::string& host, int sysnr, const char* client, const char* user,
                      const char* password, const char* language = "E");
RfcHandle open_gateway(const char* host, const char* service, const char* client, const char* user,
                       const char* password, const char* language = "E");

struct CallResult {
  int call_rc = -1;     // what RfcCall returned
  int receive_rc = -1;  // what RfcReceive returned; -1 when it was not called
  std::string exception;
  int rc() const { return call_rc != 0 ? call_rc : receive_rc; }
};

CallResult call_versions_get(RfcHandle h, const char* interface, std::vector<std::string>* rows);
CallResult call_logon(RfcHandle h, const char* company, const char* product, const char* interface,
                      const char* version, std::string* session_id, unsigned session_width = 24);
CallResult call_wp_list_read(RfcHandle h, const char* user, int* entries,
                             std::vector<std::string>* rows);
CallResult call_logoff(RfcHandle h, const char* interface);
CallResult call_other(RfcHandle h, const char* function);

// Logs on to XMI with values the default scenario accepts.
CallResult logon_ok(RfcHandle h);

struct ErrorRecord {
  std::string key, status, message, internal_status;
};
ErrorRecord last_error();

#endif  // VELOTRIX_SIM_RFCLIB_SIM_FIXTURE_H_
