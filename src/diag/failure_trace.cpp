#include "diag/failure_trace.h"

#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"

namespace velotrix {

namespace {

constexpr std::string_view kHeader = "**** ERROR ";
constexpr std::string_view kReasonLine = "ERROR       ";  // the reason starts in column 13
constexpr std::string_view kContinuation = "            ";
constexpr std::string_view kDestinationLine = "DESTINATION ";

// The lines of `text`, split at LF, each without a CR at its end; no empty
// last line for a text that ends with a line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_error_line(std::string_view line) {
  return line.substr(0, kReasonLine.size()) == kReasonLine;
}

bool starts_with_letter(std::string_view line) {
  return !line.empty() &&
         ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
}

// The ERROR line of a labelled block; none for any other reason.
std::optional<std::string_view> labelled_error_line(std::string_view reason) {
  const std::vector<std::string_view> lines = lines_of(reason);
  if (lines.size() < 2) return std::nullopt;
  for (const std::string_view line : lines) {
    if (is_error_line(line)) return line;
  }
  return std::nullopt;
}

}  // namespace

bool is_labelled_block(std::string_view reason) {
  return labelled_error_line(reason).has_value();
}

std::string reason_line(std::string_view reason) {
  const std::optional<std::string_view> line = labelled_error_line(reason);
  return std::string(line.has_value() ? line->substr(kReasonLine.size()) : reason);
}

std::string failure_trace_block(std::string_view operation, std::string_view timestamp,
                                std::string_view destination, std::string_view reason) {
  std::string block(kHeader);
  block.append(operation).append(" ").append(timestamp).append("\n");
  block.append(kDestinationLine);
  for (const char c : destination) {
    const auto byte = static_cast<unsigned char>(c);
    block += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  block += '\n';
  if (is_labelled_block(reason)) {
    for (const std::string_view line : lines_of(reason)) {
      if (!starts_with_letter(line)) block.append(kContinuation);
      block.append(line).append("\n");
    }
    return block;
  }
  block.append(kReasonLine);
  for (const char c : reason) block += (c == '\r' || c == '\n') ? ' ' : c;
  block += '\n';
  return block;
}

bool append_failure_trace(std::string_view trace, std::string_view old_trace,
                          std::string_view operation, std::string_view destination,
                          std::string_view reason) {
  rotate_when_larger(trace, old_trace, kTraceLimit);
  return append_file_once(trace,
                          failure_trace_block(operation, local_date_time(), destination, reason));
}

}  // namespace velotrix
