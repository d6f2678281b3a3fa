#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace velotrix {

namespace {

// What the deadline writes. Changed only under a hold, which keeps the
// deadline off, so the deadline always finds it whole. Never destroyed: the
// deadline may come while the process ends.
struct DeadlineOutput {
  bool set = false;
  std::string text;
  int status = 0;
};

DeadlineOutput& deadline_output() {
  static DeadlineOutput* output = new DeadlineOutput();
  return *output;
}

#ifdef _WIN32

// The deadline's thread waits for a hold like any writer.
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
  std::_Exit(written ? output.status : 2);
}

#else

// The process has one thread: a hold blocks the deadline's signal.
int hold_depth = 0;

void begin_hold() {
  if (hold_depth++ > 0) return;
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_BLOCK, &alarm, nullptr);
}

void end_hold() {
  if (--hold_depth > 0) return;
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
}

// The signal comes only outside a hold, when standard output's buffer is
// empty: the handler writes straight to the descriptor and ends the process
// without the exit handlers, with async-signal-safe calls alone.
void on_deadline(int) {
  const DeadlineOutput& output = deadline_output();
  if (!output.set) return;
  const char* next = output.text.data();
  std::size_t left = output.text.size();
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, next, left);
    if (written <= 0) break;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  _exit(left == 0 ? output.status : 2);
}

#endif

}  // namespace

StdoutHold::StdoutHold() {
  begin_hold();
}
StdoutHold::~StdoutHold() {
  end_hold();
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

void set_deadline_output(std::string_view text, int status) {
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

void arm_deadline(SteadyTime deadline) {
#ifdef _WIN32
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
#else
  struct sigaction action {};
  action.sa_handler = on_deadline;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a deadline with nothing to write leaves calls alone
  if (sigaction(SIGALRM, &action, nullptr) != 0) return;
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() < 1) left = std::chrono::microseconds(1);
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
  setitimer(ITIMER_REAL, &timer, nullptr);
#endif
}

void end_process(int status) {
#ifdef _WIN32
  constexpr DWORD kThreadStartLimitMs = 1000;
  if (deadline_thread_started() != nullptr) {
    WaitForSingleObject(deadline_thread_started(), kThreadStartLimitMs);
  }
#endif
  begin_hold();  // kept: the deadline does not come during the exit
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace velotrix
