// The RFC connection described by a system profile: opened through the
// connection options, or through a destination file "SapRfc.<destination>",
// and closed when the value goes out of scope.
#ifndef VELOTRIX_RFC_CONNECTION_H_
#define VELOTRIX_RFC_CONNECTION_H_

#include "config/parameters.h"
#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// An open connection, or none (handle 0).
class Connection {
 public:
  Connection() = default;
  Connection(RfcLibrary* library, RfcHandle handle) : library_(library), handle_(handle) {}
  ~Connection() { close(); }
  Connection(Connection&& other) noexcept : library_(other.library_), handle_(other.handle_) {
    other.handle_ = 0;
  }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool is_open() const { return handle_ != 0; }
  RfcHandle handle() const { return handle_; }
  void close();

 private:
  RfcLibrary* library_ = nullptr;
  RfcHandle handle_ = 0;
};

// The connection options' system number: a profile with an empty system
// number (or ",NO=") connects with the one of the last connection this
// process opened, so it is carried from one system to the next.
struct CarriedSystemNumber {
  int value = 0;
};

// Opens the connection of `profile`. ",HOST=" and ",NO=" in `parameters`
// clear the host name or system number of the working copies; in verbose
// mode a destination file is named on standard output. None when no
// connection was opened.
Connection open_rfc_connection(RfcLibrary* library, const SystemProfile& profile,
                               const Parameters& parameters, CarriedSystemNumber* system_number,
                               TraceLog* log);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CONNECTION_H_
