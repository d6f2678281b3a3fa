#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

void write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void end_process(int status) {
  std::fflush(stdout);
  std::exit(status);
}
