// TCP client sockets to loopback addresses, on POSIX sockets and Winsock:
// connect, send and receive, each within what is left of a time limit or
// without one.
#ifndef VELOTRIX_SIM_RFCLIB_SOCKET_H_
#define VELOTRIX_SIM_RFCLIB_SOCKET_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// The end of a time limit that several waits share: it is fixed once, and
// each wait gets the time left. Without a limit every wait is unbounded.
class Deadline {
 public:
  Deadline() = default;
  explicit Deadline(int limit_ms)
      : limited_(true),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms)) {}

  bool limited() const { return limited_; }
  // Milliseconds left (0 once the end has passed), or -1 without a limit.
  int left_ms() const;

 private:
  bool limited_ = false;
  std::chrono::steady_clock::time_point end_{};
};

// A numeric IPv4 address in 127.0.0.0/8 or the IPv6 address ::1.
struct LoopbackAddress {
  bool ipv6 = false;
  unsigned char bytes[16] = {};
};

// True when `host` is written as such an address; names are not resolved.
bool parse_loopback_address(const std::string& host, LoopbackAddress& address);

using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~static_cast<SocketHandle>(0);

// A connected socket with TCP_NODELAY set, or kNoSocket when nothing
// accepted the connection before the deadline.
SocketHandle connect_within(const LoopbackAddress& address, unsigned port,
                            const Deadline& deadline);

// Sends all of `bytes`; false when the connection is broken or the deadline
// passed first.
bool send_all(SocketHandle socket, std::string_view bytes, const Deadline& deadline = Deadline());

enum class ReceiveStatus { data, timeout, closed };

// Appends what has arrived to `buffer`, waiting at most until the deadline.
// `closed` covers an orderly end and a broken connection.
ReceiveStatus receive_some(SocketHandle socket, std::string& buffer, const Deadline& deadline);

void close_socket(SocketHandle socket);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_SOCKET_H_
