// TCP client sockets to loopback addresses, on POSIX sockets and Winsock:
// connect within a time limit, send, receive with or without a limit.
#ifndef VELOTRIX_SIM_RFCLIB_SOCKET_H_
#define VELOTRIX_SIM_RFCLIB_SOCKET_H_

#include <cstdint>
#include <string>
#include <string_view>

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
// accepted the connection within `limit_ms`.
SocketHandle connect_within(const LoopbackAddress& address, unsigned port, int limit_ms);

// Sends all of `bytes`; false when the connection is broken.
bool send_all(SocketHandle socket, std::string_view bytes);

enum class ReceiveStatus { data, timeout, closed };

// Appends what has arrived to `buffer`, waiting at most `limit_ms` (negative:
// without limit). `closed` covers an orderly end and a broken connection.
ReceiveStatus receive_some(SocketHandle socket, std::string& buffer, int limit_ms);

void close_socket(SocketHandle socket);

#endif  // VELOTRIX_SIM_RFCLIB_SOCKET_H_
