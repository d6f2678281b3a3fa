// Diagnostics: the reason of a failure from the library's trace file, the
// console label lines, and the ",SYSLOG" diagnostic stream.
#ifndef VELOTRIX_DIAG_TRACE_REPORT_H_
#define VELOTRIX_DIAG_TRACE_REPORT_H_

#include <string>
#include <string_view>

// Appends the trace verdict for "Dev_Rfc.Trc" to output_buffer.
void append_trace_error();

// Writes indentation blanks, the label filled to `width`, " : ", the value, "\n".
void print_label_line(std::string_view label, int indentation, int width, std::string_view value);

// The diagnostic hook: with ",SYSLOG" in param_upper writes "%d %s %s\n" to
// Velotrix.Log and flushes it.
void trace_line(long number, std::string_view step, std::string_view detail);

// Writes a line to the diagnostic stream when it is open (the error handler's
// "* Pgrm aborted...").
void diagnostic_stream_line(std::string_view line);

#endif  // VELOTRIX_DIAG_TRACE_REPORT_H_
