// The status lines of verbose mode, for a person at a console: the
// parameters as the executing line shows them, and the lines themselves.
#ifndef VELOTRIX_RUN_STATUS_LINES_H_
#define VELOTRIX_RUN_STATUS_LINES_H_

#include <string>
#include <string_view>

#include "diag/run_files.h"

namespace velotrix {

// Writes the line to standard output followed by a line end.
void print_status_line(std::string_view line);

// A single-system run's parameters: cut before the first "#", then before
// the first "@"; "(Parameters " and "(No " alone, or nothing, show as
// "(No Parameters)".
std::string shown_parameters(std::string_view text);

// A multi-system run's parameters: colons as blanks, cut before the first " @".
std::string shown_group_parameters(std::string_view text);

// "* RFC-Library......: <description>": which RFC library the run loaded.
void print_library_line(std::string_view description);

// "* Work-Directory...: <directory>": where the run writes its files when
// its working directory takes none (its private directory).
std::string work_directory_line(std::string_view directory);

// Writes that line for a run whose files lie in its private directory, and
// nothing for one whose files lie in the working directory.
void print_work_directory_line(const RunFiles& files);

// "\n* hh:mm:ss SAP Velotrix now processed...", the last line of a run.
std::string end_line(std::string_view time_hms);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_STATUS_LINES_H_
