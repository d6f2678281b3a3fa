// The console on POSIX systems: the process has one thread, and the deadline
// is an interval timer's signal that a hold blocks.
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
  _exit(exit_code(left == 0 ? output.status : ExitStatus::kError));
}

}  // namespace

StdoutHold::StdoutHold() {
  begin_hold();
}
StdoutHold::~StdoutHold() {
  end_hold();
}

void arm_deadline(SteadyTime deadline) {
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
  begin_hold();  // kept: the deadline does not come during the exit
  std::fflush(stdout);
  std::exit(exit_code(status));
}

}  // namespace velotrix
