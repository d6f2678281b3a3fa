// The console on POSIX systems: the process has one thread, the deadline is
// an interval timer's signal that a hold blocks, and a fault is a signal
// handled on a stack of its own.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/console_deadline.h"

namespace velotrix {

namespace {

int hold_depth = 0;

// The signals of a fault, handled like the deadline.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// A fault may come from an overflowing stack: its handler runs on this one.
constexpr std::size_t kFaultStackSize = 64 * 1024;
alignas(16) char fault_stack[kFaultStackSize];

void block_alarm(int how) {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(how, &alarm, nullptr);
}

void begin_hold() {
  if (hold_depth++ > 0) return;
  block_alarm(SIG_BLOCK);
}

void end_hold() {
  if (--hold_depth > 0) return;
  block_alarm(SIG_UNBLOCK);
}

// The signal comes only outside a hold, when standard output's buffer is
// empty: the handler writes straight to the descriptor and ends the process
// without the exit handlers, with async-signal-safe calls alone. Once the
// document is whole it writes nothing and ends with that document's status.
void on_deadline(int) {
  const DeadlineOutput& output = deadline_output();
  if (output.finished.load()) {
    remove_passing_file();
    _exit(output.finished_status.load());
  }
  if (!output.set) return;
  remove_passing_file();
  const bool written = write_raw(output.text.data(), output.text.size());
  _exit(exit_code(written ? output.status : ExitStatus::kError));
}

void on_fault(int) {
  remove_passing_file();
  _exit(write_fault_output());
}

void catch_faults() {
  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fault;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGALRM);  // the deadline does not cut the fault's output
  // A second fault inside the handler ends the process the system's way.
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (const int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

bool write_raw(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, size);
    if (written <= 0) return false;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

StdoutHold::StdoutHold() {
  begin_hold();
}
StdoutHold::~StdoutHold() {
  end_hold();
}

void arm_deadline(SteadyTime deadline) {
  catch_faults();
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
}

void end_process(ExitStatus status) {
  finish_output(status);
  std::fflush(stdout);
  std::exit(exit_code(status));
}

void remove_passing_file() {
  const DeadlineOutput& output = deadline_output();
  if (output.passing_file_set.load()) unlink(output.passing_file);
}

}  // namespace velotrix
