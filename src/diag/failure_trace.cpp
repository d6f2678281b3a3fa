#include "diag/failure_trace.h"

#include <cstddef>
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

// A line that carries on the value of the label above it, as SAP's library
// wraps a long value: 12 blanks, then the rest of the value.
bool is_continuation(std::string_view line) {
  return line.substr(0, kContinuation.size()) == kContinuation;
}

bool starts_with_letter(std::string_view line) {
  return !line.empty() &&
         ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
}

// The lines of a reason without the line ends the text starts with (SAP's
// library starts a message of several lines with one).
std::vector<std::string_view> block_lines(std::string_view reason) {
  std::vector<std::string_view> lines = lines_of(reason);
  std::size_t empty = 0;
  while (empty < lines.size() && lines[empty].empty()) ++empty;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(empty));
  return lines;
}

// Where the ERROR line of a labelled block is among its lines; none for
// any other reason.
std::optional<std::size_t> labelled_error_line(const std::vector<std::string_view>& lines) {
  if (lines.size() < 2) return std::nullopt;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_error_line(lines[i])) return i;
  }
  return std::nullopt;
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_labelled_block(std::string_view reason) {
  return labelled_error_line(block_lines(reason)).has_value();
}

std::string reason_line(std::string_view reason) {
  const std::vector<std::string_view> lines = block_lines(reason);
  const std::optional<std::size_t> error = labelled_error_line(lines);
  if (!error.has_value()) return std::string(reason);
  // The value from column 13 on, and the rest of it from each continuation
  // line after it, joined by one blank.
  std::string line(lines[*error].substr(kReasonLine.size()));
  for (std::size_t i = *error + 1; i < lines.size() && is_continuation(lines[i]); ++i) {
    const std::string_view rest = without_blanks(lines[i]);
    if (rest.empty()) continue;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) line += ' ';
    line.append(rest);
  }
  return line;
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
    for (const std::string_view line : block_lines(reason)) {
      if (!starts_with_letter(line) && !is_continuation(line)) block.append(kContinuation);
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
