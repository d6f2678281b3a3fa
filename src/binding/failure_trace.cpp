#include "binding/failure_trace.h"

#include "diag/trace_report.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace velotrix {

namespace {

constexpr std::string_view kHeader = "**** ERROR ";
constexpr std::string_view kReasonLine = "ERROR       ";  // the reason starts in column 13

}  // namespace

std::string failure_trace_block(std::string_view operation, std::string_view timestamp,
                                std::string_view reason) {
  std::string block(kHeader);
  block.append(operation).append(" ").append(timestamp).append("\n");
  block.append(kReasonLine);
  for (const char c : reason) block += (c == '\r' || c == '\n') ? ' ' : c;
  block += '\n';
  return block;
}

void append_failure_trace(std::string_view operation, std::string_view reason) {
  append_file_once(kTraceFile, failure_trace_block(operation, local_date_time(), reason));
}

}  // namespace velotrix
