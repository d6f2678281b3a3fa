// The RFC connection described by a system profile: opened through the
// profile's connection fields, or through a destination file
// "SapRfc.<destination>", and closed when the value goes out of scope. Its
// calls write the diagnostic lines, and a trace block of each failure of a
// library that writes none of its own.
#ifndef VELOTRIX_RFC_CONNECTION_H_
#define VELOTRIX_RFC_CONNECTION_H_

#include <memory>
#include <optional>
#include <string>

#include "config/system_profile.h"
#include "diag/run_files.h"
#include "diag/trace_report.h"
#include "seam/rfc_library.h"

namespace velotrix {

// What a connection's calls write besides the call: the diagnostic lines,
// and the trace blocks of a library that writes none, under the destination.
struct ConnectionRecords {
  TraceLog* log = nullptr;
  const RunFiles* files = nullptr;
  bool sensor_traces = false;
  std::string destination;
};

// The connection's system number: a profile with an empty system number (or
// ",NO=") connects with the one of the last connection this process opened,
// so it is carried from one system to the next.
struct CarriedSystemNumber {
  int value = 0;
};

// What the open takes from the run's parameters.
struct OpenSwitches {
  bool clear_host = false;   // ",HOST=": the connection gets no host name
  bool clear_sysnr = false;  // ",NO=": the connection keeps the last system number
  bool verbose = false;      // a destination file is named on standard output
};

// An open connection, or none.
class Connection {
 public:
  Connection() = default;
  // `copy` is the run's copy of a destination file the connection was
  // opened with, removed when it closes.
  Connection(std::unique_ptr<RfcConnection> connection, ConnectionRecords records, std::string copy)
      : connection_(std::move(connection)), records_(std::move(records)), copy_(std::move(copy)) {}
  // No connection, for the reason the library gave.
  explicit Connection(RfcFailure failure) : open_failure_(std::move(failure)) {}
  ~Connection() { close(); }
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;

  bool is_open() const { return connection_ != nullptr; }
  // 1, 2, 3, ... in the order of opening; 0 for none.
  unsigned number() const { return connection_ != nullptr ? connection_->number() : 0; }
  // Why the open failed, when the library said so.
  const std::optional<RfcFailure>& open_failure() const { return open_failure_; }

  // Calls the function module, with the lines "RfcCall called" and
  // "RfcReceive called" for its two steps. Returns the library's failure,
  // which the caller reports: a failure that ends the run (a connection that
  // broke, a table or structure the library could not handle) too. Calling
  // on a closed connection fails the call.
  CallOutcome call(FunctionCall& call);

  // Each library call names its operation for a fault first (see
  // set_fault_operation): RfcOpen, RfcOpenEx, RfcCall, RfcReceive, RfcClose.
  // The run's copy of a destination file goes with the connection.
  void close();

 private:
  std::unique_ptr<RfcConnection> connection_;
  ConnectionRecords records_;
  std::string copy_;
  std::optional<RfcFailure> open_failure_;
};

// The request that opens the connection of `profile` without a destination
// file: the working copies of its fields (",HOST=" and ",NO=" clear theirs,
// user and password blank-padded), the system number carried on.
OpenRequest connection_request(const SystemProfile& profile, const OpenSwitches& switches,
                               CarriedSystemNumber* system_number);

// Opens the connection of `profile`; none when no connection was opened.
// `records` says what its calls write (its destination is the profile's);
// a failed open writes its trace block too.
Connection open_rfc_connection(RfcLibrary* library, const SystemProfile& profile,
                               const OpenSwitches& switches, CarriedSystemNumber* system_number,
                               const ConnectionRecords& records);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CONNECTION_H_
