// The target of the classic library's error callback: a connection broke
// inside the library, which cannot be returned to. The handler writes the
// error block of the failure (in ScriptV2 an error document), closes the
// library's connections and ends the process. Every other failure that
// ends the run returns to the run instead (rfc/failure_report.h).
#ifndef VELOTRIX_RFC_ERROR_HANDLER_H_
#define VELOTRIX_RFC_ERROR_HANDLER_H_

#include <string>

#include "diag/trace_report.h"
#include "output/dialect.h"
#include "seam/rfc_library.h"

namespace velotrix {

// Gives the handler to the library. `log` receives the handler's last line
// when its stream is open; `destination_copy` is the run's copy of a
// destination file, removed before the process ends. All must outlive every
// library call. `dialect` is the run's.
void install_error_handler(RfcLibrary* library, TraceLog* log, Dialect dialect,
                           const std::string* destination_copy);

// The error block of `failure`, then the end of the process.
[[noreturn]] void rfc_error_handler(const RfcFailure& failure);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_ERROR_HANDLER_H_
