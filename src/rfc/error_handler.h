// The last resort of a run whose connection broke or whose library could not
// handle a table or structure: the error block on standard output, then exit
// status 1; in ScriptV2 instead an error document whose message reads
// "RFC error at <operation>: <message>", then exit status 0. The classic
// library calls the handler from inside its own code, so it cannot return;
// the sensor's own calls take the same path.
#ifndef VELOTRIX_RFC_ERROR_HANDLER_H_
#define VELOTRIX_RFC_ERROR_HANDLER_H_

#include <string_view>

#include "diag/trace_report.h"
#include "output/dialect.h"
#include "seam/rfc_library.h"

namespace velotrix {

// Gives the handler to the library. The handler closes the library's
// connections; `log` receives the handler's last line when its stream is
// open. Both must outlive every library call. `dialect` is the run's.
void install_error_handler(RfcLibrary* library, TraceLog* log, Dialect dialect);

// The error block (or ScriptV2 document) of `operation` with the library's
// last error, then the end of the process.
[[noreturn]] void rfc_error_handler(std::string_view operation, const LastError& error);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_ERROR_HANDLER_H_
