// What the sensor needs of an RFC library, in the sensor's own terms: open a
// connection to a system and log on; call a function module by name with
// values and tables of named fields; get back an outcome with its reason.
// The bindings under binding/ implement it over SAP's libraries, loaded at
// run time; the layers above see nothing of either library.
#ifndef VELOTRIX_SEAM_RFC_LIBRARY_H_
#define VELOTRIX_SEAM_RFC_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velotrix {

// How the connection reaches its system.
enum class OpenRoute {
  kApplicationServer,  // host name and system number
  kGateway,            // an R/2 system through a gateway host and service
  kDestination,        // the destination's entry of SapRfc.ini in the working directory
};

// Everything an open needs. Texts go to the library as they stand; a host
// name, gateway host or gateway service that is absent is not given at all.
struct OpenRequest {
  OpenRoute route = OpenRoute::kApplicationServer;
  std::string destination;
  std::optional<std::string> host_name;  // application server
  int system_number = 0;                 // application server
  std::optional<std::string> gateway_host;
  std::optional<std::string> gateway_service;
  std::string client;
  std::string user;
  std::string password;
  std::string language;
};

// The library's record of its last failure, each field as the library put
// it (empty where it has none). The error block shows it.
struct LastError {
  std::string key;
  std::string status;
  std::string message;
  std::string internal_status;
};

// What a call came to. Every step reads these classes: the call went
// through, the library failed it, the function raised an exception, the
// partner raised a system exception, or any other code.
enum class CallResult { kOk, kFailure, kException, kSystemException, kOther };

// The kind of one value or table field.
enum class ValueType {
  kChar,     // fixed-width characters, blank-filled
  kBytes,    // raw bytes
  kInteger,  // a four-byte integer
};

// One field of a table's rows. The caller reads only the fields it marks
// `used`; a library that hands over rows field by field may leave the
// others blank.
struct RowField {
  std::string name;
  ValueType type = ValueType::kChar;
  std::size_t length = 0;  // in characters or bytes
  bool used = true;
};

// An exporting value (sent) or an importing value (received). A character
// value is sent as it stands and received at its width; an integer travels
// in `integer`.
struct CallValue {
  std::string name;
  ValueType type = ValueType::kChar;
  std::string text;  // kChar: what is sent, or what came back (at `text`'s width)
  std::int32_t integer = 0;
  // For a value sent: the call cannot do without it. A library that knows
  // the function's interface fails the call when the function lacks a
  // required value, and leaves out, with a note, one that is not required.
  bool required = false;
};

// `value`, marked required.
inline CallValue required_value(CallValue value) {
  value.required = true;
  return value;
}

// One table parameter: its row structure described by its fields, and the
// rows that came back. Tables are sent empty. A row holds its fields one
// after the other, each at its length, blank-filled.
struct CallTable {
  std::string name;       // the table parameter, such as "VERSIONS"
  std::string structure;  // the dictionary's row structure, such as "SXMIVERS"
  std::vector<RowField> fields;
  std::vector<std::string> rows;

  // The bytes of one row: the fields' lengths added up.
  std::size_t row_length() const {
    std::size_t length = 0;
    for (const RowField& field : fields) length += field.length;
    return length;
  }
};

// One call of a remote function module.
struct FunctionCall {
  std::string function;
  std::vector<CallValue> exporting;
  std::vector<CallValue> importing;
  std::vector<CallTable> tables;
};

// The outcome of a call. `aborted_in` names an operation after which the run
// cannot go on: a connection that broke ("RfcCall" for the sending step,
// "RfcReceive" for the answer's), or one of the library's own operations on
// a table or row structure that failed, by the name the library gives it and
// the table's name. The caller then ends the run with the error block of
// `last_error`.
struct CallOutcome {
  CallResult result = CallResult::kOk;
  std::string exception;  // the exception's name, for kException and kSystemException
  std::string reason;     // why it failed, as the library says
  LastError last_error;   // the library's record after the call
  std::string aborted_in;

  bool ok() const { return result == CallResult::kOk && aborted_in.empty(); }
};

// Told as a call gets through its two steps: sent() once the sending step
// is over (whether or not the partner accepted the call), received() once
// the answer's step is over; a call that fails in its sending step is not
// received. A step that ends the run (a broken connection) is not told, so
// that what was told is what a run that ends there has done.
class CallProgress {
 public:
  virtual ~CallProgress() = default;
  virtual void sent() = 0;
  virtual void received() = 0;
  // Something the library did differently from what the call asked, for the
  // diagnostic log: `step` such as "parameter skipped", `detail` what and why.
  virtual void noted(std::string_view step, std::string_view detail) {
    static_cast<void>(step);
    static_cast<void>(detail);
  }
};

// One open connection; closed when the object goes.
class RfcConnection {
 public:
  virtual ~RfcConnection() = default;

  // 1, 2, 3, ... in the order this process opened its connections.
  virtual unsigned number() const = 0;

  // Calls the function; on success the importing values and the tables'
  // rows hold the answer.
  virtual CallOutcome call(FunctionCall& call, CallProgress& progress) = 0;
};

// An open that succeeded, or why it failed.
struct OpenOutcome {
  std::unique_ptr<RfcConnection> connection;  // null when the open failed
  std::string reason;
};

// The run's last resort: called with the operation and the library's last
// error when a connection breaks inside a library that cannot return to the
// sensor. It does not return.
using AbortHandler = void (*)(std::string_view operation, const LastError& error);

// One loaded RFC library. A run holds one, loaded before its first open.
class RfcLibrary {
 public:
  virtual ~RfcLibrary() = default;

  // The handler the library calls when a connection breaks from inside its
  // own code; a library that returns such a failure instead keeps it unused.
  virtual void set_abort_handler(AbortHandler handler) = 0;

  virtual OpenOutcome open(const OpenRequest& request) = 0;

  // Closes every connection still open, from inside the abort handler too.
  virtual void close_all() = 0;
};

}  // namespace velotrix

#endif  // VELOTRIX_SEAM_RFC_LIBRARY_H_
