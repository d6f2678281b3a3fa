#include "diag/trace_report.h"

#include <string>

#include "output/document.h"
#include "platform/console.h"
#include "platform/file.h"
#include "run/command_line.h"

namespace {

constexpr std::string_view kTraceFile = "Dev_Rfc.Trc";
constexpr std::size_t kTracePiece = 99;  // characters read at a time, line end included

constexpr std::string_view kErrorHeader = "**** ERROR ";
constexpr std::string_view kDetail = "ERROR ";
constexpr std::size_t kDetailReason = 12;  // the reason starts in column 13
constexpr std::string_view kArrow = "======> ";
constexpr std::size_t kArrowAt = 7;  // columns 8 to 15
constexpr std::size_t kArrowReason = 15;

constexpr std::string_view kLogFile = "Velotrix.Log";
constexpr std::string_view kOldLogFile = "Velotrix.Log.1";
constexpr long long kLogLimit = 1024 * 1024;

// The text of `line` from `column` (counted from 0) on; empty when it ends before.
std::string capture_from(const std::string& line, std::size_t column) {
  return line.size() > column ? line.substr(column) : std::string();
}

bool holds_at(const std::string& line, std::size_t column, std::string_view text) {
  return line.size() >= column + text.size() && line.compare(column, text.size(), text) == 0;
}

bool starts_with(const std::string& line, std::string_view prefix) {
  return holds_at(line, 0, prefix);
}

// The state of the diagnostic stream: opened at its first line, once.
enum class StreamState { kNotOpened, kOpen, kNone };
StreamState stream_state = StreamState::kNotOpened;

// Appends a line to Velotrix.Log. The first line opens the stream: a log
// above 1 MiB is moved aside first; a log that cannot be written means no
// stream for the rest of the process. Each line goes out in a single append,
// so lines of sensors running at the same time do not interleave.
void write_stream_line(std::string_view line) {
  if (stream_state == StreamState::kNone) return;
  if (stream_state == StreamState::kNotOpened) {
    if (file_size(kLogFile) > kLogLimit) rename_file(kLogFile, kOldLogFile);
    stream_state = append_file_once(kLogFile, line) ? StreamState::kOpen : StreamState::kNone;
    return;
  }
  append_file_once(kLogFile, line);
}

bool syslog_requested() {
  return param_upper.find(",SYSLOG") != std::string::npos;
}

}  // namespace

void append_trace_error() {
  InputFile trace;
  if (!open_input(kTraceFile, &trace)) {
    output_buffer += " - Look for Trace-File";
    return;
  }
  std::string reason;
  std::string line;
  while (read_line(&trace, kTracePiece, &line)) {
    if (starts_with(line, kErrorHeader)) reason.clear();
    if (starts_with(line, kDetail)) reason = capture_from(line, kDetailReason);
    if (holds_at(line, kArrowAt, kArrow)) reason = capture_from(line, kArrowReason);
  }
  close_input(&trace);
  if (reason.empty()) {
    output_buffer += " - Please Check Trace-File !";
  } else {
    output_buffer += " - ";
    output_buffer += reason;
  }
}

void print_label_line(std::string_view label, int indentation, int width, std::string_view value) {
  std::string line(indentation > 0 ? static_cast<std::size_t>(indentation) : 0, ' ');
  std::string field(label);
  if (width > 0 && field.size() < static_cast<std::size_t>(width)) {
    field.resize(static_cast<std::size_t>(width), ' ');
  }
  line += field;
  line += " : ";
  line += value;
  line += '\n';
  write_stdout(line);
}

void trace_line(long number, std::string_view step, std::string_view detail) {
  if (!syslog_requested()) return;
  std::string line = std::to_string(number);
  line += ' ';
  line += step;
  line += ' ';
  line += detail;
  line += '\n';
  write_stream_line(line);
}

void diagnostic_stream_line(std::string_view line) {
  if (stream_state != StreamState::kOpen) return;
  std::string text(line);
  text += '\n';
  write_stream_line(text);
}
