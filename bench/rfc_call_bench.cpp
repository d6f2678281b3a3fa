// Loopback cost of one RFC call through the stand-in (open with logon, one
// SXMI_VERSIONS_GET, close) next to a bare TCP connect and close to the same
// sapsim endpoint, measured in the same run, in alternating rounds.
//
//   rfc_call_bench HOST SYSNR [ITERATIONS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/rfclib/standin.h"
#include "sim/rfclib/tables.h"

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

bool bare_connect_close(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// The classic library's sequence: open, a table, the call and its answer,
// the table's deletion, the close.
bool rfc_call(const char* host, int sysnr) {
  static TypeHandle sxmivers = 0;
  const Partner partner{false, host, sysnr, nullptr};
  const wire::OpenRequest logon{wire::OpenVia::rfc_open, "100", "MONITOR     ", "Secret1   ", "E"};
  const Handle h = open_connection(partner, logon, "RfcOpen");
  if (h == 0) return false;
  if (sxmivers == 0 && install_structure("SXMIVERS", &sxmivers) != 0) return false;
  Table* versions = it_create("VERSIONS", 13);
  char interface[3] = {'*', ' ', ' '};
  const Parameter exporting[] = {{"INTERFACE", wire::ValueKind::chars, interface, 3}};
  const TableParameter tables[] = {{"VERSIONS", versions}};
  char* exception = nullptr;
  const bool ok = send_call(h, "SXMI_VERSIONS_GET", exporting, tables) == kOk &&
                  receive_answer(h, {}, tables, &exception) == kOk &&
                  table_row_count(versions) == 1;
  it_delete(versions);
  close_connection(h);
  return ok;
}

struct Summary {
  double mean, median, p90, p99;
};

Summary summarize(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  const auto at = [&](double q) { return us[static_cast<std::size_t>(q * (us.size() - 1))]; };
  return {sum / us.size(), at(0.5), at(0.9), at(0.99)};
}

void print(const char* label, const Summary& s) {
  std::printf("%-36s mean %8.1f us  median %8.1f us  p90 %8.1f us  p99 %8.1f us\n", label, s.mean,
              s.median, s.p90, s.p99);
}

int run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rfc_call_bench HOST SYSNR [ITERATIONS]\n");
    return 2;
  }
  const char* host = argv[1];
  const int sysnr = std::atoi(argv[2]);
  const int iterations = argc > 3 ? std::atoi(argv[3]) : 2000;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(3300 + sysnr));
  if (inet_pton(AF_INET, host, &address.sin_addr) != 1) return 2;

  for (int i = 0; i < 100; ++i) {  // warm up both paths
    if (!bare_connect_close(address) || !rfc_call(host, sysnr)) {
      std::fprintf(stderr, "rfc_call_bench: no sapsim at %s:%d\n", host, 3300 + sysnr);
      return 1;
    }
  }
  std::vector<double> bare, rfc;
  constexpr int kRound = 50;  // alternate rounds so that drift hits both alike
  for (int done = 0; done < iterations; done += kRound) {
    for (int i = 0; i < kRound; ++i) {
      const auto start = Clock::now();
      bare_connect_close(address);
      bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    for (int i = 0; i < kRound; ++i) {
      const auto start = Clock::now();
      if (!rfc_call(host, sysnr)) {
        std::fprintf(stderr, "rfc_call_bench: a call failed\n");
        return 1;
      }
      rfc.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  std::printf("%zu iterations each, %s:%d\n", bare.size(), host, 3300 + sysnr);
  const Summary b = summarize(bare);
  const Summary r = summarize(rfc);
  print("bare TCP connect + close", b);
  print("RfcOpen + one call + RfcClose", r);
  std::printf("%-36s mean %8.1f us  median %8.1f us\n", "RFC call over bare connect",
              r.mean - b.mean, r.median - b.median);
  return 0;
}

}  // namespace

}  // namespace standin

int main(int argc, char** argv) {
  return standin::run(argc, argv);
}
