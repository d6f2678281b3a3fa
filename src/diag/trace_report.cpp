#include "diag/trace_report.h"

#include <string>

#include "platform/console.h"
#include "platform/file.h"

namespace velotrix {

namespace {

constexpr long long kLogLimit = 1024 * 1024;

}  // namespace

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

std::string log_text(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

// Each line goes out in a single append, so lines of sensors running at the
// same time do not interleave.
void TraceLog::write(std::string_view line) {
  if (state_ == State::kNone) return;
  if (state_ == State::kNotOpened) {
    rotate_when_larger(path_, old_path_, kLogLimit);
    state_ = append_file_once(path_, line) ? State::kOpen : State::kNone;
    return;
  }
  append_file_once(path_, line);
}

void TraceLog::line(long number, std::string_view step, std::string_view detail) {
  if (!requested_) return;
  std::string text = std::to_string(number);
  text += ' ';
  text += log_text(step);
  text += ' ';
  text += log_text(detail);
  text += '\n';
  write(text);
}

void TraceLog::diagnostic_line(std::string_view line) {
  if (state_ != State::kOpen) return;
  std::string text = log_text(line);
  text += '\n';
  write(text);
}

}  // namespace velotrix
