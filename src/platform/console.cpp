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

void clear_deadline_output() {
  const StdoutHold hold;
  deadline_output().set = false;
}

}  // namespace velotrix
