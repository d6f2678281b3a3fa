// The last resort for library errors and failed table or structure
// operations: the error block on standard output, then exit status 1. The
// library calls the handler from inside its own code, so it cannot return;
// the sensor's own calls of the handler take the same path.
#ifndef VELOTRIX_RFC_ERROR_HANDLER_H_
#define VELOTRIX_RFC_ERROR_HANDLER_H_

#include "diag/trace_report.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// Gives the handler to the library (RfcEnvironment). The handler reads the
// last error of `library` and closes its connections; `log` receives the
// handler's last line when its stream is open. Both must outlive every
// library call.
void install_error_handler(RfcLibrary* library, TraceLog* log);

[[noreturn]] void rfc_error_handler(const char* operation);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_ERROR_HANDLER_H_
