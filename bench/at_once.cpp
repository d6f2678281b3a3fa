// Starts COUNT copies of a command at the same moment, as a monitor does when
// many sensors fall due together, reads each one's standard output through
// a pipe of its own, waits for all, and writes output K to OUTDIR/out.K.
// Every "{}" in an argument becomes the copy's number K (1..COUNT) in four
// digits, so that each copy can watch a system of its own.
//
//   at_once COUNT OUTDIR PROGRAM [ARG...]
//
// Exit status 0 when every copy ended with 0, 1 otherwise, 2 on misuse.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kMaxCount = 1024;
constexpr int kLimitSeconds = 120;  // for all copies together

std::string numbered(const std::string& text, int k) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", k);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "{}") == 0) {
      out += digits;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string text;
};

bool spawn(const std::vector<std::string>& args, Child& child) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  child.out = fds[0];
  return rc == 0;
}

// Reads every pipe until each child has closed its end; false when that
// has not happened within the limit.
bool drain(std::vector<Child>& children) {
  std::vector<pollfd> fds;
  for (const Child& c : children) fds.push_back({c.out, POLLIN, 0});
  std::size_t open = fds.size();
  char chunk[65536];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        children[i].text.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: at_once COUNT OUTDIR PROGRAM [ARG...]\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  if (count < 1 || count > kMaxCount) {
    std::fprintf(stderr, "at_once: COUNT must lie in 1..%d\n", kMaxCount);
    return 2;
  }
  const std::string outdir = argv[2];
  std::vector<Child> children(static_cast<std::size_t>(count));
  for (int k = 1; k <= count; ++k) {
    std::vector<std::string> args;
    for (int i = 3; i < argc; ++i) args.push_back(numbered(argv[i], k));
    if (!spawn(args, children[static_cast<std::size_t>(k - 1)])) {
      std::fprintf(stderr, "at_once: cannot start %s\n", argv[3]);
      return 1;
    }
  }
  if (!drain(children)) {
    std::fprintf(stderr, "at_once: not done within %d s\n", kLimitSeconds);
    for (const Child& c : children) kill(c.pid, SIGKILL);
  }
  bool all_ok = true;
  for (int k = 1; k <= count; ++k) {
    Child& c = children[static_cast<std::size_t>(k - 1)];
    int status = 0;
    pid_t waited = -1;
    do {
      waited = waitpid(c.pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) all_ok = false;
    const std::string path = outdir + "/out." + std::to_string(k);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 1;
    std::fwrite(c.text.data(), 1, c.text.size(), f);
    std::fclose(f);
  }
  return all_ok ? 0 : 1;
}
