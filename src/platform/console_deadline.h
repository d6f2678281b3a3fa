// What the deadline writes: set by console.cpp, read by the deadline of
// console_posix.cpp or console_windows.cpp. Only the console's own files
// include this header; everyone else goes through platform/console.h.
#ifndef VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_
#define VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/exit_status.h"

namespace velotrix {

// Changed only under a StdoutHold, which keeps the deadline off, so the
// deadline always finds it whole. A fault comes between the run's own
// writes, where the record is whole too.
struct DeadlineOutput {
  bool set = false;
  std::string text;
  ExitStatus status = ExitStatus::kResult;
  // The fault's text, split where the operation goes.
  bool fault_set = false;
  std::string fault_before;
  std::string fault_after;
  bool fault_names_operation = false;
  ExitStatus fault_status = ExitStatus::kError;
  std::atomic<const char*> operation{""};
  // Set once the run's document is whole: nothing more is written.
  std::atomic<bool> finished{false};
  std::atomic<int> finished_status{0};
  // A file the run is writing in passing (host path, NUL-terminated): the
  // deadline or a fault removes it before the process ends.
  char passing_file[1024] = {};
  std::atomic<bool> passing_file_set{false};
};

// Removes the file the run is writing in passing, if any, with a call that
// is safe in a signal handler (unlink; on Windows DeleteFileA).
void remove_passing_file();

// Writes `size` bytes to standard output's descriptor with
// async-signal-safe calls; false unless all went out.
bool write_raw(const char* text, std::size_t size);

// Writes the fault output with async-signal-safe calls and gives the exit
// code to end with.
int write_fault_output();

// The one record of the process. Never destroyed: the deadline may come
// while the process ends.
DeadlineOutput& deadline_output();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_CONSOLE_DEADLINE_H_
