// The core of the RFC library stand-ins: connections to a simulated SAP
// system over the wire, calls and answers, the last error, the trace file
// and the error callback. It does what the classic library does, in types
// of its own; the classic and the NetWeaver export layers map their C
// interfaces onto it, and in-process tests and tools call it directly.
// Its internal tables are in tables.h.
#ifndef VELOTRIX_SIM_RFCLIB_STANDIN_H_
#define VELOTRIX_SIM_RFCLIB_STANDIN_H_

#include <span>
#include <string>
#include <string_view>

#include "sim/rfclib/tables.h"
#include "sim/wire/wire.h"

namespace standin {

// A connection: 1, 2, 3, ... in the order this process opened them; 0 is none.
using Handle = unsigned;

// The codes send_call() and receive_answer() return. A partner may answer
// any other code, which they return as it is.
inline constexpr int kOk = 0;
inline constexpr int kFailure = 1;
inline constexpr int kException = 2;
inline constexpr int kSystemException = 3;

// The keys of the last-error record.
inline constexpr const char* kKeyCommunication = "RFC_ERROR_COMMUNICATION";
inline constexpr const char* kKeyLogon = "RFC_ERROR_LOGON_FAILURE";
inline constexpr const char* kKeySystem = "RFC_ERROR_SYSTEM_FAILURE";
inline constexpr const char* kKeyApplication = "RFC_ERROR_APPLICATION_EXCEPTION";

// The last failure: its key, its reason, and for codes 2 and 3 of a call the
// exception's name (empty otherwise). All empty in a fresh process. A
// library fault (tables.h) leaves it as it was.
struct LastFailure {
  std::string key;
  std::string message;
  std::string exception;
  // A communication failure the partner reported as a block of lines (a
  // partner not reached): the lines, each ended by "\n"; empty otherwise.
  std::string block;
};
const LastFailure& last_failure();

// Called with the operation's name ("RfcCall", "RfcReceive") when a
// connection breaks during a call or answers bytes that do not decode, after
// the last failure says so; it is not meant to return. Null: none, and the
// operation returns kFailure.
using ErrorCallback = void (*)(const char* operation);
void set_error_callback(ErrorCallback callback);

// Whether failures are appended to Dev_Rfc.Trc (on unless turned off).
void set_trace_file_enabled(bool enabled);

// ---- opens ---------------------------------------------------------------------

// Where an open connects: an application server (port 3300 + the system
// number) or a gateway and its service. A null text is one not given.
struct Partner {
  bool gateway = false;
  const char* host = nullptr;  // the host name or the gateway host
  long long system_number = 0;
  const char* service = nullptr;
};

// Connects and logs on with `logon` (which also says which library call
// opened); 0 when that failed, reported under `operation`. The error
// callback is never called for an open.
Handle open_connection(const Partner& partner, const wire::OpenRequest& logon,
                       const char* operation);

// RfcOpenEx: the partner is the destination of `destination_file` (by
// default SapRfc.ini in the working directory) that the connect string
// ("CLIENT=... USER=... PASSWD=... LANG=... DEST=...", and LCHECK=0 for a
// logon checked at the first call) names; 0 when that failed. A reason
// names the file SapRfc.ini whatever file was read.
Handle open_destination(const char* connect_string, const char* destination_file = "SapRfc.ini");

// Closes the connection; 0 closes every open one. An unknown or closed
// handle is ignored. Safe inside the error callback.
void close_connection(Handle handle);

// True while the connection is open.
bool connection_open(Handle handle);

// The name of the system an open connection reached, as its reply gave
// it; empty for anything else.
std::string system_of(Handle handle);

// ---- calls -----------------------------------------------------------------------

// One value of a call: an exporting value read from `value`, or an
// importing value written into it, `length` bytes. Characters are
// blank-filled, an integer is 4 bytes in the machine's order, raw bytes are
// zero-filled; an integer of another length goes as raw bytes.
struct Parameter {
  std::string_view name;
  wire::ValueKind kind = wire::ValueKind::chars;
  void* value = nullptr;
  unsigned length = 0;
};

// One table parameter of a call: the table whose rows are sent and to
// which the answer's rows are appended, and the row structure the caller
// installed for it (0: none). With a structure, rows that the partner's
// description lays out otherwise are converted field by field, by name.
struct TableParameter {
  std::string_view name;
  Table* table = nullptr;
  TypeHandle type = 0;
};

// RfcCall: sends the call and waits for the partner to accept it; kOk when
// it did. The answer waits for receive_answer().
int send_call(Handle handle, const char* function, std::span<const Parameter> exporting,
              std::span<const TableParameter> tables);

// RfcReceive: the answer of the call sent last, its importing values and
// its rows. Codes 2 and 3 set *exception to the exception's name, valid until
// the next call on the handle.
int receive_answer(Handle handle, std::span<const Parameter> importing,
                   std::span<const TableParameter> tables, char** exception);

// ---- descriptions (for the NetWeaver stand-in) -------------------------------------

enum class DescribeStatus { found, not_found, refused, failed };

// The interface of `function`: one the open's reply brought, else the
// partner's answer when asked. `refused` when the partner refused the
// lookup (the description holds its key and message). `failed` when the
// connection is not open or broke (it is then closed, as by a failed call).
DescribeStatus describe_function(Handle handle, const std::string& function,
                                 wire::FunctionDescription& description);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_STANDIN_H_
