#include "run/status_lines.h"

#include "platform/console.h"
#include "platform/text.h"
#include "run/command_line.h"

namespace velotrix {

void print_status_line(std::string_view line) {
  write_stdout(line);
  write_stdout("\n");
}

void print_library_line(std::string_view description) {
  print_status_line("* RFC-Library......: " + std::string(description));
}

std::string work_directory_line(std::string_view directory) {
  return "* Work-Directory...: " + std::string(directory);
}

void print_work_directory_line(const RunFiles& files) {
  if (!files.directory.empty()) print_status_line(work_directory_line(files.directory));
}

std::string shown_parameters(std::string_view text) {
  std::string shown(text.substr(0, text.find('#')));
  shown = shown.substr(0, shown.find('@'));
  if (shown == "(Parameters " || shown == "(No ") shown.clear();
  if (shown.empty()) shown = "(No Parameters)";
  return shown;
}

std::string shown_group_parameters(std::string_view text) {
  std::string shown = colons_to_blanks(text);
  const std::size_t marker = shown.find(" @");
  if (marker != std::string::npos) shown.resize(marker);
  return shown;
}

std::string end_line(std::string_view time_hms) {
  return "\n* " + std::string(time_hms) + " SAP " + std::string(kProgramName) + " now processed...";
}

}  // namespace velotrix
