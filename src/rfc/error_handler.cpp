#include "rfc/error_handler.h"

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/file.h"
#include "rfc/failure_report.h"

namespace velotrix {

namespace {

// A library that calls the handler from inside its own code gives it no
// argument of ours, so the handler finds the library, the run's dialect and
// its files here; install_error_handler() sets them.
struct HandlerContext {
  RfcLibrary* library = nullptr;
  TraceLog* log = nullptr;
  Dialect dialect = Dialect::kExexml;
  const std::string* destination_copy = nullptr;
};
HandlerContext handler_context;

}  // namespace

void install_error_handler(RfcLibrary* library, TraceLog* log, Dialect dialect,
                           const std::string* destination_copy) {
  handler_context = HandlerContext{library, log, dialect, destination_copy};
  library->set_abort_handler(rfc_error_handler);
}

void rfc_error_handler(const RfcFailure& failure) {
  const ExitStatus status =
      write_error_block(failure, handler_context.dialect, handler_context.log);
  // The close may block inside the library: the block is written and the
  // document finished before it, and the deadline ends a close that hangs.
  set_fault_operation("RfcClose");
  if (handler_context.library != nullptr) handler_context.library->close_all();
  if (handler_context.destination_copy != nullptr) remove_file(*handler_context.destination_copy);
  end_process(status);
}

}  // namespace velotrix
