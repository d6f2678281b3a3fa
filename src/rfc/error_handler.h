// The last resort for library errors and failed table or structure
// operations: the error block on standard output, then exit status 1. The
// library calls the handler from inside its own code, so it cannot return;
// the sensor's own calls of the handler take the same path.
#ifndef VELOTRIX_RFC_ERROR_HANDLER_H_
#define VELOTRIX_RFC_ERROR_HANDLER_H_

#include "diag/trace_report.h"

// Gives the handler to the library (RfcEnvironment). `log` receives the
// handler's last line when its stream is open; it must outlive every
// library call.
void install_error_handler(TraceLog* log);

[[noreturn]] void rfc_error_handler(const char* operation);

#endif  // VELOTRIX_RFC_ERROR_HANDLER_H_
