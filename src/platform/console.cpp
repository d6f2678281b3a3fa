#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/thread.h"

namespace {

// Standard output's mutex. Never destroyed: a thread may still wait on it
// while the process ends.
RecursiveMutex& stdout_mutex() {
  static RecursiveMutex* mutex = new RecursiveMutex();
  return *mutex;
}

}  // namespace

void write_stdout(std::string_view text) {
  const MutexHold hold(&stdout_mutex());
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool stdout_intact() {
  const MutexHold hold(&stdout_mutex());
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

StdoutHold::StdoutHold() {
  stdout_mutex().lock();
}
StdoutHold::~StdoutHold() {
  stdout_mutex().unlock();
}

void end_process(int status) {
  stdout_mutex().lock();
  std::fflush(stdout);
  std::exit(status);
}

void end_process_now(int status) {
  stdout_mutex().lock();
  std::fflush(stdout);
  std::_Exit(status);
}
