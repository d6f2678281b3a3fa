// Diagnostics: the reason of a failure read from the library's trace file,
// the console label lines, and the ",SYSLOG" diagnostic stream.
#ifndef VELOTRIX_DIAG_TRACE_REPORT_H_
#define VELOTRIX_DIAG_TRACE_REPORT_H_

#include <string>
#include <string_view>

namespace velotrix {

// The RFC library's trace file in the working directory.
inline constexpr std::string_view kTraceFile = "Dev_Rfc.Trc";

// The trace verdict added to a failure text: " - " and the last reason of
// the trace file, " - Please Check Trace-File !" when it names none, or
// " - Look for Trace-File" when there is no trace file.
std::string trace_verdict();

// Writes indentation blanks, the label filled to `width`, " : ", the value, "\n".
void print_label_line(std::string_view label, int indentation, int width, std::string_view value);

// A text as a line of Velotrix.Log shows it: each control character
// (0x00 to 0x1F, TAB and line ends included, and 0x7F) written as '?', so
// that no text can end a line early or forge one. Other bytes stay as they are.
std::string log_text(std::string_view text);

// The diagnostic stream Velotrix.Log in the working directory, asked for
// with ",SYSLOG". It opens at its first line, once: a log above 1 MiB is
// moved aside first, and a log that cannot be written means no stream for
// the rest of the process.
class TraceLog {
 public:
  explicit TraceLog(bool requested) : requested_(requested) {}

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
  State state_ = State::kNotOpened;
};

}  // namespace velotrix

#endif  // VELOTRIX_DIAG_TRACE_REPORT_H_
