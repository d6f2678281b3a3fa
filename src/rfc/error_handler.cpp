#include "rfc/error_handler.h"

#include <string>

#include "diag/trace_report.h"
#include "output/document.h"
#include "platform/console.h"
#include "platform/exit_status.h"

namespace velotrix {

namespace {

// A library that calls the handler from inside its own code gives it no
// argument of ours, so the handler finds the library and the diagnostic
// stream here; install_error_handler() sets them.
struct HandlerContext {
  RfcLibrary* library = nullptr;
  TraceLog* log = nullptr;
  Dialect dialect = Dialect::kExexml;
};
HandlerContext handler_context;

constexpr int kLabelIndentation = 0;
constexpr int kLabelWidth = 15;

// The longest text each field of the library's error record holds: the
// block shows no more of it, whichever library filled it.
constexpr std::size_t kKeyWidth = 32;
constexpr std::size_t kStatusWidth = 127;
constexpr std::size_t kMessageWidth = 255;

void print_record_line(std::string_view label, std::string_view value) {
  print_label_line(label, kLabelIndentation, kLabelWidth, value);
}

// The ScriptV2 error document in place of the block: the one document the
// monitor reads.
ExitStatus write_error_report(std::string_view operation, const LastError& error) {
  const StdoutHold hold;
  std::string message = "RFC error at ";
  message += operation;
  message += ": ";
  message += std::string_view(error.message).substr(0, kMessageWidth);
  const ExitStatus status =
      write_final_output(error_document(Dialect::kScriptV2, message), ExitStatus::kResult);
  if (handler_context.log != nullptr) handler_context.log->diagnostic_line("* Pgrm aborted...");
  return status;
}

// The error block and the lines that end the document.
ExitStatus write_error_block(std::string_view operation, const LastError& error) {
  if (handler_context.dialect == Dialect::kScriptV2) return write_error_report(operation, error);
  // The block goes out whole, and the process ends before another thread writes.
  const StdoutHold hold;
  write_stdout("RFC error\n");
  print_record_line("operation/code", operation);
  print_record_line("key", std::string_view(error.key).substr(0, kKeyWidth));
  print_record_line("status", std::string_view(error.status).substr(0, kStatusWidth));
  print_record_line("message", std::string_view(error.message).substr(0, kMessageWidth));
  print_record_line("internal status",
                    std::string_view(error.internal_status).substr(0, kStatusWidth));
  write_stdout("\n");
  write_stdout("* Programm aborted...\n");
  if (handler_context.log != nullptr) handler_context.log->diagnostic_line("* Pgrm aborted...");
  // There is no end-of-output file, so its closing line is always written.
  write_stdout("* Error at EoXput-File...\n");
  finish_output(ExitStatus::kAborted);
  return ExitStatus::kAborted;
}

}  // namespace

void install_error_handler(RfcLibrary* library, TraceLog* log, Dialect dialect) {
  handler_context = HandlerContext{library, log, dialect};
  library->set_abort_handler(rfc_error_handler);
}

void rfc_error_handler(std::string_view operation, const LastError& error) {
  const ExitStatus status = write_error_block(operation, error);
  // The close may block inside the library: the block is written and the
  // document finished before it, and the deadline ends a close that hangs.
  set_fault_operation("RfcClose");
  if (handler_context.library != nullptr) handler_context.library->close_all();
  end_process(status);
}

}  // namespace velotrix
