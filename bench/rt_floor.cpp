// The floor of one listed system's network work on this machine: a TCP
// connect, five request/answer exchanges (the open and the four calls) and a
// last one-way frame before the close, against a plain blocking echo server
// on a loopback address, with TCP_NODELAY on both sides. No frames are
// encoded and nothing is decoded: what remains is the kernel's part, the
// round trips a sensor cannot avoid.
//
//   rt_floor HOST PORT ITERATIONS
//
// Prints the median, the smallest and the 90th percentile in microseconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kExchanges = 5;
constexpr std::size_t kRequest = 120;  // about the size of a call frame
constexpr int kMaxIterations = 1000000;

void nodelay(int s) {
  const int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool read_exactly(int s, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = recv(s, buffer + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Answers each request of kRequest bytes with as many bytes, connection by
// connection, for `connections` connections; ends with the measuring parent.
[[noreturn]] void serve(int listener, int connections) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  char buffer[kRequest];
  for (int served = 0; served < connections; ++served) {
    const int c = accept(listener, nullptr, nullptr);
    if (c < 0) _exit(1);
    nodelay(c);
    while (read_exactly(c, buffer, kRequest)) {
      if (send(c, buffer, kRequest, MSG_NOSIGNAL) != static_cast<ssize_t>(kRequest)) break;
    }
    close(c);
  }
  _exit(0);
}

bool one_system(const sockaddr_in& address) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  nodelay(s);
  bool ok = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  char buffer[kRequest] = {};
  for (int i = 0; ok && i < kExchanges; ++i) {
    ok = send(s, buffer, kRequest, MSG_NOSIGNAL) == static_cast<ssize_t>(kRequest) &&
         read_exactly(s, buffer, kRequest);
  }
  if (ok) ok = send(s, buffer, 5, MSG_NOSIGNAL) == 5;  // the close frame, no answer
  close(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rt_floor HOST PORT ITERATIONS\n");
    return 2;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
  const int iterations = std::atoi(argv[3]);
  if (inet_pton(AF_INET, argv[1], &address.sin_addr) != 1 || argv[1][0] != '1' ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127 || iterations < 1 ||
      iterations > kMaxIterations) {
    std::fprintf(stderr, "rt_floor: a 127.x.y.z address and 1..%d iterations\n", kMaxIterations);
    return 2;
  }
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0) {
    std::perror("rt_floor: bind");
    return 1;
  }
  const int total = iterations + iterations / 10;  // the first tenth warms up
  const pid_t server = fork();
  if (server == 0) serve(listener, total);
  close(listener);

  std::vector<double> us;
  bool ok = true;
  for (int i = 0; ok && i < total; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ok = one_system(address);
    const auto end = std::chrono::steady_clock::now();
    if (i >= iterations / 10)
      us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  if (!ok || us.empty()) {
    std::fprintf(stderr, "rt_floor: an exchange failed\n");
    return 1;
  }
  std::sort(us.begin(), us.end());
  std::printf("median %.1f min %.1f p90 %.1f\n", us[us.size() / 2], us.front(),
              us[(us.size() - 1) * 9 / 10]);
  return 0;
}
