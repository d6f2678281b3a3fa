// The RFC connection described by a system profile: opened through the
// profile's connection fields, or through a destination file
// "SapRfc.<destination>", and closed when the value goes out of scope. Its
// calls write the diagnostic lines and end the run where the library says
// it cannot go on.
#ifndef VELOTRIX_RFC_CONNECTION_H_
#define VELOTRIX_RFC_CONNECTION_H_

#include <memory>

#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "seam/rfc_library.h"

namespace velotrix {

// An open connection, or none.
class Connection {
 public:
  Connection() = default;
  Connection(std::unique_ptr<RfcConnection> connection, TraceLog* log)
      : connection_(std::move(connection)), log_(log) {}
  ~Connection() { close(); }
  Connection(Connection&&) = default;
  Connection& operator=(Connection&&) = default;

  bool is_open() const { return connection_ != nullptr; }
  // 1, 2, 3, ... in the order of opening; 0 for none.
  unsigned number() const { return connection_ != nullptr ? connection_->number() : 0; }

  // Calls the function module, with the lines "RfcCall called" and
  // "RfcReceive called" for its two steps. A connection that broke, or a
  // table or structure the library could not handle, ends the run through
  // the error handler. Calling on a closed connection fails the call.
  CallOutcome call(FunctionCall& call);

  // Each library call names its operation for a fault first (see
  // set_fault_operation): RfcOpen, RfcOpenEx, RfcCall, RfcReceive, RfcClose.
  void close();

 private:
  std::unique_ptr<RfcConnection> connection_;
  TraceLog* log_ = nullptr;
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

// The request that opens the connection of `profile` without a destination
// file: the working copies of its fields (",HOST=" and ",NO=" clear theirs,
// user and password blank-padded), the system number carried on.
OpenRequest connection_request(const SystemProfile& profile, const OpenSwitches& switches,
                               CarriedSystemNumber* system_number);

// Opens the connection of `profile`; none when no connection was opened.
Connection open_rfc_connection(RfcLibrary* library, const SystemProfile& profile,
                               const OpenSwitches& switches, CarriedSystemNumber* system_number,
                               TraceLog* log);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CONNECTION_H_
