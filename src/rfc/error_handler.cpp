#include "rfc/error_handler.h"

#include <cstring>
#include <string_view>

#include "diag/trace_report.h"
#include "platform/console.h"
#include "rfc/rfc_library.h"

namespace velotrix {

namespace {

// The library's callback takes no argument of ours, so the handler finds
// the library and the diagnostic stream here; install_error_handler() sets them.
struct HandlerContext {
  RfcLibrary* library = nullptr;
  TraceLog* log = nullptr;
};
HandlerContext handler_context;

constexpr int kLabelIndentation = 0;
constexpr int kLabelWidth = 15;

// A field of the error record up to its NUL, never beyond the field.
template <std::size_t N>
std::string_view record_field(const char (&field)[N]) {
  const void* nul = std::memchr(field, '\0', N);
  const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - field : N;
  return std::string_view(field, length);
}

void print_record_line(std::string_view label, std::string_view value) {
  print_label_line(label, kLabelIndentation, kLabelWidth, value);
}

}  // namespace

void install_error_handler(RfcLibrary* library, TraceLog* log) {
  handler_context = HandlerContext{library, log};
  const RfcEnvironmentRecord environment = {rfc_error_handler, nullptr};
  library->RfcEnvironment(&environment);
}

void rfc_error_handler(const char* operation) {
  // The block goes out whole, and the process ends before another thread writes.
  const StdoutHold hold;
  write_stdout("RFC error\n");
  print_record_line("operation/code", operation != nullptr ? operation : "");

  RfcErrorInfo error;
  std::memset(&error, 0, sizeof error);
  RfcLibrary* library = handler_context.library;
  if (library != nullptr) library->RfcLastError(&error);
  print_record_line("key", record_field(error.key));
  print_record_line("status", record_field(error.status));
  print_record_line("message", record_field(error.message));
  print_record_line("internal status", record_field(error.internal_status));
  write_stdout("\n");

  if (library != nullptr) library->RfcClose(0);
  write_stdout("* Programm aborted...\n");
  if (handler_context.log != nullptr) handler_context.log->diagnostic_line("* Pgrm aborted...");
  // There is no end-of-output file, so its closing line is always written.
  write_stdout("* Error at EoXput-File...\n");
  end_process(1);
}

}  // namespace velotrix
