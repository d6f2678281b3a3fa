#include "rfc/failure_report.h"

#include <algorithm>

#include "diag/failure_trace.h"
#include "output/document.h"
#include "platform/console.h"

namespace velotrix {

namespace {

constexpr int kLabelIndentation = 0;
constexpr int kLabelWidth = 15;

// The longest text each field of the classic error record holds: the block
// shows no more of it, whichever library filled it.
constexpr std::size_t kKeyWidth = 32;
constexpr std::size_t kStatusWidth = 127;
constexpr std::size_t kMessageWidth = 255;

// The most of a reason a failed step's document shows: what a line of the
// trace file holds after the label of its ERROR line.
constexpr std::size_t kVerdictReasonWidth = 87;

bool is_open_step(FailedStep step) {
  return step == FailedStep::kOpen || step == FailedStep::kOpenDestination;
}

const char* classic_key(const RfcFailure& failure) {
  if (is_open_step(failure.step)) {
    return failure.kind == FailureKind::kLogonRefused ? "RFC_ERROR_LOGON_FAILURE"
                                                      : "RFC_ERROR_COMMUNICATION";
  }
  switch (failure.kind) {
    case FailureKind::kConnectionBroken:
      return "RFC_ERROR_COMMUNICATION";
    case FailureKind::kAbapException:
      return "RFC_ERROR_APPLICATION_EXCEPTION";
    default:
      return "RFC_ERROR_SYSTEM_FAILURE";
  }
}

void print_record_line(std::string_view label, std::string_view value) {
  print_label_line(label, kLabelIndentation, kLabelWidth, value);
}

ExitStatus write_script_v2_report(const RfcFailure& failure, TraceLog* log) {
  const LibraryRecord record = shown_record(failure);
  std::string message = "RFC error at ";
  message += step_name(failure);
  message += ": ";
  message += std::string_view(record.message).substr(0, kMessageWidth);
  const ExitStatus status =
      write_final_output(error_document(Dialect::kScriptV2, message), ExitStatus::kResult);
  if (log != nullptr) log->diagnostic_line("* Pgrm aborted...");
  return status;
}

}  // namespace

std::string step_name(const RfcFailure& failure) {
  switch (failure.step) {
    case FailedStep::kOpen:
      return "RfcOpen";
    case FailedStep::kOpenDestination:
      return "RfcOpenEx";
    case FailedStep::kSend:
      return "RfcCall";
    case FailedStep::kReceive:
      return "RfcReceive";
    case FailedStep::kCreateTable:
      return "ItCreate " + failure.subject;
    case FailedStep::kInstallStructure:
      return "RfcInstallStructure";
    case FailedStep::kReadRows:
      return "ItGetLine " + failure.subject;
    case FailedStep::kDeleteTable:
      return "ItDelete " + failure.subject;
    case FailedStep::kInLibrary:
      break;
  }
  return failure.subject;
}

LibraryRecord shown_record(const RfcFailure& failure) {
  if (failure.record.has_value()) return *failure.record;
  return {classic_key(failure), "", failure_reason(failure), ""};
}

std::string failure_reason(const RfcFailure& failure) {
  std::string line = reason_line(failure.reason);
  line.resize(std::min(line.size(), line.find('\0')));
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::size_t verdict_width(Dialect dialect) {
  return dialect == Dialect::kScriptV2 ? std::string::npos : kVerdictReasonWidth;
}

std::string trace_verdict(const RfcFailure& failure, std::size_t width) {
  const std::string reason = failure_reason(failure).substr(0, width);
  if (!reason.empty()) return " - " + reason;
  return failure.traced ? " - Please Check Trace-File !" : " - Look for Trace-File";
}

ExitStatus write_error_block(const RfcFailure& failure, Dialect dialect, TraceLog* log) {
  // The block goes out whole, and nothing written later comes in between.
  const StdoutHold hold;
  if (dialect == Dialect::kScriptV2) return write_script_v2_report(failure, log);
  const LibraryRecord record = shown_record(failure);
  write_stdout("RFC error\n");
  print_record_line("operation/code", step_name(failure));
  print_record_line("key", std::string_view(record.key).substr(0, kKeyWidth));
  print_record_line("status", std::string_view(record.status).substr(0, kStatusWidth));
  print_record_line("message", std::string_view(record.message).substr(0, kMessageWidth));
  print_record_line("internal status",
                    std::string_view(record.internal_status).substr(0, kStatusWidth));
  write_stdout("\n");
  write_stdout("* Programm aborted...\n");
  if (log != nullptr) log->diagnostic_line("* Pgrm aborted...");
  // There is no end-of-output file, so its closing line is always written.
  write_stdout("* Error at EoXput-File...\n");
  finish_output(ExitStatus::kAborted);
  return ExitStatus::kAborted;
}

}  // namespace velotrix
