#include "binding/failure_trace.h"

#include <cstdio>
#include <ctime>

#include "diag/trace_report.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kHeader = "**** ERROR ";
constexpr std::string_view kReasonLine = "ERROR       ";  // the reason starts in column 13

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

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

std::string local_date_time() {
  const std::tm t = local_now();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

void append_failure_trace(std::string_view operation, std::string_view reason) {
  append_file_once(kTraceFile, failure_trace_block(operation, local_date_time(), reason));
}
