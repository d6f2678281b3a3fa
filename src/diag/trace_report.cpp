#include "diag/trace_report.h"

void append_trace_error() {}
void print_label_line(std::string_view, int, int, std::string_view) {}
void trace_line(long, std::string_view, std::string_view) {}
void diagnostic_stream_line(std::string_view) {}
