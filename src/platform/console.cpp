#include "platform/console.h"

#include <cstdio>
#include <string>

#include "platform/console_deadline.h"

namespace velotrix {

DeadlineOutput& deadline_output() {
  static DeadlineOutput* output = new DeadlineOutput();
  return *output;
}

void write_stdout(std::string_view text) {
  const StdoutHold hold;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool stdout_intact() {
  const StdoutHold hold;
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

void set_deadline_output(std::string_view text, ExitStatus status) {
  const StdoutHold hold;
  DeadlineOutput& output = deadline_output();
  output.set = true;
  output.text = std::string(text);
  output.status = status;
}

void set_fault_output(std::string_view text, ExitStatus status) {
  const StdoutHold hold;
  DeadlineOutput& output = deadline_output();
  const std::size_t mark = text.find(kFaultOperation);
  output.fault_set = false;  // a fault in between finds no half-changed text
  output.fault_before = std::string(text.substr(0, mark));
  output.fault_after = mark == std::string_view::npos
                           ? std::string()
                           : std::string(text.substr(mark + kFaultOperation.size()));
  output.fault_names_operation = mark != std::string_view::npos;
  output.fault_status = status;
  output.fault_set = true;
}

void set_fault_operation(const char* operation) {
  deadline_output().operation.store(operation);
}

void set_passing_file(std::string_view host_path) {
  const StdoutHold hold;
  DeadlineOutput& output = deadline_output();
  output.passing_file_set.store(false);
  if (host_path.empty() || host_path.size() >= sizeof output.passing_file) return;
  host_path.copy(output.passing_file, host_path.size());
  output.passing_file[host_path.size()] = '\0';
  output.passing_file_set.store(true);
}

void finish_output(ExitStatus status) {
  const StdoutHold hold;
  DeadlineOutput& output = deadline_output();
  output.finished_status.store(exit_code(status));
  output.finished.store(true);
}

ExitStatus write_final_output(std::string_view document, ExitStatus status) {
  const StdoutHold hold;
  write_stdout(document);
  const ExitStatus finished = stdout_intact() ? status : ExitStatus::kError;
  finish_output(finished);
  return finished;
}

int write_fault_output() {
  const DeadlineOutput& output = deadline_output();
  if (output.finished.load()) return output.finished_status.load();
  if (!output.fault_set) return exit_code(ExitStatus::kError);
  const char* operation = output.fault_names_operation ? output.operation.load() : "";
  std::size_t operation_size = 0;
  while (operation[operation_size] != '\0') ++operation_size;
  const bool written = write_raw(output.fault_before.data(), output.fault_before.size()) &&
                       write_raw(operation, operation_size) &&
                       write_raw(output.fault_after.data(), output.fault_after.size());
  return exit_code(written ? output.fault_status : ExitStatus::kError);
}

}  // namespace velotrix
