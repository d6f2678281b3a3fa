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
  kDestination,        // the destination's entry of a destination file
};

// Everything an open needs. Texts go to the library as they stand; a host
// name, gateway host or gateway service that is absent is not given at all.
struct OpenRequest {
  OpenRoute route = OpenRoute::kApplicationServer;
  std::string destination;
  // kDestination: the bytes of the destination file that holds the
  // destination's entry, for a library that takes them at the open; and
  // for one that reads the file itself (RfcLibrary::wants_destination_copy),
  // the path of the run's own copy of it, in the working directory.
  std::string destination_text;
  std::string destination_copy;
  std::optional<std::string> host_name;  // application server
  int system_number = 0;                 // application server
  std::optional<std::string> gateway_host;
  std::optional<std::string> gateway_service;
  std::string client;
  std::string user;
  std::string password;
  std::string language;
};

// Why an open or a call failed, in the sensor's terms.
enum class FailureKind {
  kRejected,          // the library or the partner failed the request
  kAbapException,     // the function module raised one of its exceptions
  kSystemException,   // the partner raised a system exception
  kOtherCode,         // the library answered with a code it does not document
  kLogonRefused,      // the partner refused the open's logon
  kConnectionBroken,  // the connection could not be made, or broke
  kLibraryFault,      // one of the library's own operations failed (a table, a structure)
};

// Where it failed.
enum class FailedStep {
  kOpen,              // an open with the route's details
  kOpenDestination,   // an open of a destination of a destination file
  kSend,              // the call's sending step
  kReceive,           // the answer's step
  kCreateTable,       // making a table of the call (`subject` names it)
  kInstallStructure,  // making a row structure known to the library
  kReadRows,          // reading a table's rows (`subject` names it)
  kDeleteTable,       // giving a table of the call back (`subject` names it)
  kInLibrary,         // inside the library, by the library's own name (`subject`)
};

// The step of a call that broke, from the name the classic library gives
// the operation in its error callback: "RfcCall" the sending step,
// "RfcReceive" the answer's, any other the library's own.
inline FailedStep step_of_operation(std::string_view operation) {
  if (operation == "RfcCall") return FailedStep::kSend;
  if (operation == "RfcReceive") return FailedStep::kReceive;
  return FailedStep::kInLibrary;
}

// The classic library's own record of its last failure, each field as the
// library put it. Only that library keeps one.
struct LibraryRecord {
  std::string key;
  std::string status;
  std::string message;
  std::string internal_status;
};

// One failure, from the library to the document.
struct RfcFailure {
  FailureKind kind = FailureKind::kRejected;
  FailedStep step = FailedStep::kSend;
  std::string subject;    // the table, or the library's name of the operation
  std::string reason;     // why, as the library says it (a block of lines, too)
  std::string exception;  // the exception's name, when it has one
  // The classic library's record after the failure, verbatim.
  std::optional<LibraryRecord> record;
  // A block of the failure went to the trace file (the library's own, or
  // the one the sensor writes for a library that writes none).
  bool traced = false;

  // A failure after which no further call can be made on any connection:
  // a connection that broke during a call, or a fault of the library's own.
  bool ends_run() const {
    return kind == FailureKind::kLibraryFault ||
           (kind == FailureKind::kConnectionBroken && step != FailedStep::kOpen &&
            step != FailedStep::kOpenDestination);
  }
};

// The kind of one value or table field.
enum class ValueType {
  kChar,     // fixed-width characters, blank-filled
  kBytes,    // raw bytes
  kInteger,  // a four-byte integer
};

// One field of a table's rows. The caller reads only the fields it marks
// `used`, and only those come back.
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

// One row that came back: the value of each used field, in the order of
// the table's fields, each at its field's length, blank-filled.
using CallRow = std::vector<std::string>;

// One table parameter: its row structure described by its fields, and the
// rows that came back. Tables are sent empty.
struct CallTable {
  std::string name;       // the table parameter, such as "VERSIONS"
  std::string structure;  // the dictionary's row structure, such as "SXMIVERS"
  std::vector<RowField> fields;
  std::vector<CallRow> rows;

  // The bytes of one row in the dictionary's layout: the fields' lengths added up.
  std::size_t row_length() const {
    std::size_t length = 0;
    for (const RowField& field : fields) length += field.length;
    return length;
  }

  // Where the used field `name` stands in each row; columns() when no used
  // field has that name.
  std::size_t column(std::string_view name) const {
    std::size_t index = 0;
    for (const RowField& field : fields) {
      if (!field.used) continue;
      if (field.name == name) return index;
      ++index;
    }
    return index;
  }

  // The number of used fields: the values of each row.
  std::size_t columns() const {
    std::size_t count = 0;
    for (const RowField& field : fields) count += field.used ? 1 : 0;
    return count;
  }
};

// The value at `column` of `row`; empty when the row has none there.
inline std::string_view row_value(const CallRow& row, std::size_t column) {
  return column < row.size() ? std::string_view(row[column]) : std::string_view();
}

// One call of a remote function module.
struct FunctionCall {
  std::string function;
  std::vector<CallValue> exporting;
  std::vector<CallValue> importing;
  std::vector<CallTable> tables;
};

// The outcome of a call: none, or its failure.
struct CallOutcome {
  std::optional<RfcFailure> failure;

  bool ok() const { return !failure.has_value(); }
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
  RfcFailure failure;                         // when it failed
};

// The run's last resort: called with the failure when a connection breaks
// inside a library that cannot return to the sensor. It does not return.
using AbortHandler = void (*)(const RfcFailure& failure);

// One loaded RFC library. A run holds one, loaded before its first open.
class RfcLibrary {
 public:
  virtual ~RfcLibrary() = default;

  // The handler the library calls when a connection breaks from inside its
  // own code; a library that returns such a failure instead keeps it unused.
  virtual void set_abort_handler(AbortHandler handler) = 0;

  virtual OpenOutcome open(const OpenRequest& request) = 0;

  // True for a library that reads a destination file itself, where and
  // when it likes (through RFC_INI): it is given a copy of the run's own.
  virtual bool wants_destination_copy() const = 0;

  // True for a library that writes its own blocks to the trace file.
  virtual bool writes_own_trace() const = 0;

  // Closes every connection still open, from inside the abort handler too.
  virtual void close_all() = 0;
};

}  // namespace velotrix

#endif  // VELOTRIX_SEAM_RFC_LIBRARY_H_
