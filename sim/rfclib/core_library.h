// The stand-ins' core behind the sensor's seam, in-process: the classic
// library as the sensor sees it through its seam, for tests and tools that
// run the sensor's way of calling against sapsim without loading a shared
// library. The one place in sim/ that sees a header of the sensor.
#ifndef VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_
#define VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_

#include <map>
#include <string>

#include "seam/rfc_library.h"
#include "sim/rfclib/tables.h"

namespace standin {

// An open maps the routes onto the core's partners (a destination onto the
// connect string "CLIENT=.. USER=.. PASSWD=.. LANG=.. DEST=.."); a call
// creates the call's tables, installs their structures once per library,
// sends, receives, reads the rows back (the values of the used fields) and
// deletes the tables. A failure carries the core's record; one of a table or
// structure operation is a library fault naming its step and table (the
// structure for an install); a connection that breaks goes to the abort
// handler through the core's error callback, and without a handler the call
// fails with code 1, as the classic library does.
class CoreLibrary : public velotrix::RfcLibrary {
 public:
  void set_abort_handler(velotrix::AbortHandler handler) override;
  velotrix::OpenOutcome open(const velotrix::OpenRequest& request) override;
  // The core reads SapRfc.ini in the working directory, and writes its own trace.
  bool wants_destination_copy() const override { return true; }
  bool writes_own_trace() const override { return true; }
  void close_all() override;

 private:
  std::map<std::string, TypeHandle> structures_;  // installed, by name
};

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_
