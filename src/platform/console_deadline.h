// What the deadline writes: set by console.cpp, read by the deadline of
// console_posix.cpp or console_windows.cpp. Only the console's own files
// include this header; everyone else goes through platform/console.h.
#ifndef VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_
#define VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_

#include <string>

#include "platform/exit_status.h"

namespace velotrix {

// Changed only under a StdoutHold, which keeps the deadline off, so the
// deadline always finds it whole.
struct DeadlineOutput {
  bool set = false;
  std::string text;
  ExitStatus status = ExitStatus::kResult;
};

// The one record of the process. Never destroyed: the deadline may come
// while the process ends.
DeadlineOutput& deadline_output();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_
