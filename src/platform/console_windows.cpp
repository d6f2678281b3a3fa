// The console on Windows: the deadline is a thread of its own, which waits
// for a hold like any writer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/console_deadline.h"

namespace velotrix {

namespace {

CRITICAL_SECTION& hold_section() {
  static CRITICAL_SECTION* section = [] {
    auto* created = new CRITICAL_SECTION;
    InitializeCriticalSection(created);
    return created;
  }();
  return *section;
}

void begin_hold() {
  EnterCriticalSection(&hold_section());
}
void end_hold() {
  LeaveCriticalSection(&hold_section());
}

// Set by the deadline's thread once it runs: the process does not end while
// that thread is still starting, which Wine has been seen to crash on.
HANDLE& deadline_thread_started() {
  static HANDLE started = nullptr;
  return started;
}

DWORD WINAPI watch_deadline(void* deadline) {
  const SteadyTime at = *static_cast<SteadyTime*>(deadline);
  delete static_cast<SteadyTime*>(deadline);
  SetEvent(deadline_thread_started());
  for (auto now = std::chrono::steady_clock::now(); now < at;
       now = std::chrono::steady_clock::now()) {
    Sleep(static_cast<DWORD>(
              std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count()) +
          1);
  }
  begin_hold();  // kept: nothing is written after the deadline's output
  const DeadlineOutput& output = deadline_output();
  if (!output.set) {
    end_hold();
    return 0;
  }
  std::fwrite(output.text.data(), 1, output.text.size(), stdout);
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  std::_Exit(exit_code(written ? output.status : ExitStatus::kError));
}

}  // namespace

StdoutHold::StdoutHold() {
  begin_hold();
}
StdoutHold::~StdoutHold() {
  end_hold();
}

void arm_deadline(SteadyTime deadline) {
  deadline_thread_started() = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (deadline_thread_started() == nullptr) return;
  auto* at = new SteadyTime(deadline);
  const HANDLE thread = CreateThread(nullptr, 0, watch_deadline, at, 0, nullptr);
  // Without a thread there is no deadline: the run goes on as it would.
  if (thread == nullptr) {
    delete at;
    CloseHandle(deadline_thread_started());
    deadline_thread_started() = nullptr;
    return;
  }
  CloseHandle(thread);
}

void end_process(ExitStatus status) {
  constexpr DWORD kThreadStartLimitMs = 1000;
  if (deadline_thread_started() != nullptr) {
    WaitForSingleObject(deadline_thread_started(), kThreadStartLimitMs);
  }
  begin_hold();  // kept: the deadline does not come during the exit
  std::fflush(stdout);
  std::exit(exit_code(status));
}

}  // namespace velotrix
