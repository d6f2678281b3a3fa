#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#ifdef VELOTRIX_FUZZ_BUILD
namespace {
EndProcessHook end_process_hook = nullptr;
}  // namespace

void set_end_process_hook(EndProcessHook hook) { end_process_hook = hook; }
#endif

void write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void end_process(int status) {
  std::fflush(stdout);
#ifdef VELOTRIX_FUZZ_BUILD
  if (end_process_hook != nullptr) end_process_hook(status);
#endif
  std::exit(status);
}
