// Diagnostics: the console label lines and the ",SYSLOG" diagnostic stream.
#ifndef VELOTRIX_DIAG_TRACE_REPORT_H_
#define VELOTRIX_DIAG_TRACE_REPORT_H_

#include <string>
#include <string_view>
#include <utility>

namespace velotrix {

// Writes indentation blanks, the label filled to `width`, " : ", the value, "\n".
void print_label_line(std::string_view label, int indentation, int width, std::string_view value);

// A text as a line of Velotrix.Log shows it: each control character
// (0x00 to 0x1F, TAB and line ends included, and 0x7F) written as '?', so
// that no text can end a line early or forge one. Other bytes stay as they are.
std::string log_text(std::string_view text);

// The diagnostic stream (Velotrix.Log), asked for with ",SYSLOG". It opens
// at its first line, once: a log above 1 MiB is moved aside to `old_path`
// first, and a log that cannot be written means no stream for the rest of
// the process.
class TraceLog {
 public:
  TraceLog(bool requested, std::string path, std::string old_path)
      : requested_(requested), path_(std::move(path)), old_path_(std::move(old_path)) {}

  // With ",SYSLOG": writes "<number> <step> <detail>\n", the texts through
  // log_text().
  void line(long number, std::string_view step, std::string_view detail);

  // Writes a line when the stream is open (the error handler's "* Pgrm
  // aborted..."), through log_text().
  void diagnostic_line(std::string_view line);

 private:
  enum class State { kNotOpened, kOpen, kNone };
  void write(std::string_view line);

  bool requested_;
  std::string path_;
  std::string old_path_;
  State state_ = State::kNotOpened;
};

}  // namespace velotrix

#endif  // VELOTRIX_DIAG_TRACE_REPORT_H_
