// The console on Windows: the deadline is a thread of its own, which waits
// for a hold like any writer; a fault is caught by the process's last
// exception filter. The process ends through TerminateProcess, which runs
// no library code: a library that blocks while it is loaded or unloaded
// holds the loader's lock, which ExitProcess would wait for.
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

[[noreturn]] void terminate_with(int code) {
  remove_passing_file();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);  // not reached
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
  const DeadlineOutput& output = deadline_output();
  // Once the document is whole, no hold is waited for: the thread that
  // holds one may be blocked inside the library.
  if (output.finished.load()) terminate_with(output.finished_status.load());
  begin_hold();  // kept: nothing is written after the deadline's output
  if (output.finished.load()) terminate_with(output.finished_status.load());
  if (!output.set) {
    end_hold();
    return 0;
  }
  std::fwrite(output.text.data(), 1, output.text.size(), stdout);
  const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  terminate_with(exit_code(written ? output.status : ExitStatus::kError));
}

LONG WINAPI on_fault(EXCEPTION_POINTERS*) {
  terminate_with(write_fault_output());
}

// No error box, no debugger: the filter writes the fault output and ends.
void catch_faults() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_fault);
}

}  // namespace

bool write_raw(const char* text, std::size_t size) {
  if (size == 0) return true;
  const bool written = std::fwrite(text, 1, size, stdout) == size;
  return std::fflush(stdout) == 0 && written;
}

StdoutHold::StdoutHold() {
  begin_hold();
}
StdoutHold::~StdoutHold() {
  end_hold();
}

void arm_deadline(SteadyTime deadline) {
  catch_faults();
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
  // The thread runs before any library is loaded: a library that blocks
  // while it loads holds the loader's lock, which a starting thread needs.
  constexpr DWORD kThreadStartLimitMs = 1000;
  WaitForSingleObject(deadline_thread_started(), kThreadStartLimitMs);
}

void end_process(ExitStatus status) {
  constexpr DWORD kThreadStartLimitMs = 1000;
  if (deadline_thread_started() != nullptr) {
    WaitForSingleObject(deadline_thread_started(), kThreadStartLimitMs);
  }
  finish_output(status);
  std::fflush(nullptr);
  terminate_with(exit_code(status));
}

void remove_passing_file() {
  const DeadlineOutput& output = deadline_output();
  if (output.passing_file_set.load()) DeleteFileA(output.passing_file);
}

}  // namespace velotrix
