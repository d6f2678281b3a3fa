#include "sim/rfclib/socket.h"

#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReceiveChunk = 32 * 1024;

#ifdef _WIN32
using NativeSocket = SOCKET;

bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

bool would_block() {
  return WSAGetLastError() == WSAEWOULDBLOCK;
}
bool interrupted() {
  return WSAGetLastError() == WSAEINTR;
}
void close_native(NativeSocket s) {
  closesocket(s);
}
bool set_nonblocking(NativeSocket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
#else
using NativeSocket = int;

bool winsock_ready() {
  return true;
}
bool would_block() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS;
}
bool interrupted() {
  return errno == EINTR;
}
void close_native(NativeSocket s) {
  close(s);
}
// Once connected the socket blocks: a receive without a limit is then one
// system call instead of a receive that finds nothing, a wait and another
// receive, on each of the open's and the calls' answers.
bool set_blocking(NativeSocket s) {
  const int flags = fcntl(s, F_GETFL, 0);
  return flags >= 0 && fcntl(s, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
#endif

NativeSocket native(SocketHandle s) {
  return static_cast<NativeSocket>(s);
}

enum class Wait { ready, timeout, failed };

// Waits until the socket can be read (or written), at most until the
// deadline. Interrupted waits are resumed.
Wait wait_for(NativeSocket s, bool for_writing, const Deadline& deadline) {
  for (;;) {
    const int ms = deadline.left_ms();
#ifdef _WIN32
    fd_set ready_set;
    fd_set error_set;
    FD_ZERO(&ready_set);
    FD_ZERO(&error_set);
    FD_SET(s, &ready_set);
    FD_SET(s, &error_set);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int n = select(0, for_writing ? nullptr : &ready_set, for_writing ? &ready_set : nullptr,
                         &error_set, ms < 0 ? nullptr : &tv);
    if (n > 0) return FD_ISSET(s, &error_set) ? Wait::failed : Wait::ready;
#else
    pollfd p{s, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
    const int n = poll(&p, 1, ms);
    if (n > 0) return Wait::ready;  // errors and hang-ups show in the next send or recv
#endif
    if (n == 0) return Wait::timeout;
    if (!interrupted()) return Wait::failed;
  }
}

void set_nodelay(NativeSocket s) {
  int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// The error a non-blocking connect ended with; 0 for success.
int connect_error(NativeSocket s) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return -1;
  return error;
}

}  // namespace

int Deadline::left_ms() const {
  if (!limited_) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool parse_loopback_address(const std::string& host, LoopbackAddress& address) {
  if (!winsock_ready()) return false;
  address = LoopbackAddress{};
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    std::memcpy(address.bytes, &v4, 4);
    return address.bytes[0] == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    address.ipv6 = true;
    std::memcpy(address.bytes, &v6, 16);
    return std::memcmp(address.bytes, kLoopback6, 16) == 0;
  }
  return false;
}

SocketHandle connect_within(const LoopbackAddress& address, unsigned port,
                            const Deadline& deadline) {
  if (!winsock_ready()) return kNoSocket;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<unsigned short>(port));
    std::memcpy(&a->sin6_addr, address.bytes, 16);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<unsigned short>(port));
    std::memcpy(&a->sin_addr, address.bytes, 4);
    length = sizeof *a;
  }
#ifdef _WIN32
  const NativeSocket s = socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  if (!set_nonblocking(s)) {
    close_native(s);
    return kNoSocket;
  }
#else
  // Non-blocking for the connect with its limit, closed on exec; one call.
  const NativeSocket s =
      socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) return kNoSocket;
#endif
  set_nodelay(s);
  if (connect(s, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
    if (!would_block() || wait_for(s, true, deadline) != Wait::ready || connect_error(s) != 0) {
      close_native(s);
      return kNoSocket;
    }
  }
#ifndef _WIN32
  if (!set_blocking(s)) {
    close_native(s);
    return kNoSocket;
  }
#endif
  return static_cast<SocketHandle>(s);
}

bool send_all(SocketHandle socket, std::string_view bytes, const Deadline& deadline) {
  const NativeSocket s = native(socket);
  while (!bytes.empty()) {
    const int chunk = bytes.size() > (1u << 30) ? (1 << 30) : static_cast<int>(bytes.size());
#ifdef _WIN32
    const int sent = send(s, bytes.data(), chunk, 0);
#else
    // The socket blocks: with a limit this send must not.
    const int flags = MSG_NOSIGNAL | (deadline.limited() ? MSG_DONTWAIT : 0);
    const ssize_t sent = send(s, bytes.data(), static_cast<std::size_t>(chunk), flags);
#endif
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && interrupted()) continue;
    if (sent < 0 && would_block() && wait_for(s, true, deadline) == Wait::ready) continue;
    return false;
  }
  return true;
}

ReceiveStatus receive_some(SocketHandle socket, std::string& buffer, const Deadline& deadline) {
  const NativeSocket s = native(socket);
  char chunk[kReceiveChunk];
  for (;;) {
#ifdef _WIN32
    const int got = recv(s, chunk, static_cast<int>(sizeof chunk), 0);
#else
    // The socket blocks: with a limit wait first, so that the receive
    // cannot outlast it.
    if (deadline.limited()) {
      const Wait w = wait_for(s, false, deadline);
      if (w != Wait::ready)
        return w == Wait::timeout ? ReceiveStatus::timeout : ReceiveStatus::closed;
    }
    const ssize_t got = recv(s, chunk, sizeof chunk, 0);
#endif
    if (got > 0) {
      buffer.append(chunk, static_cast<std::size_t>(got));
      return ReceiveStatus::data;
    }
    if (got < 0 && interrupted()) continue;
    if (got < 0 && would_block()) {
      const Wait w = wait_for(s, false, deadline);
      if (w == Wait::ready) continue;
      return w == Wait::timeout ? ReceiveStatus::timeout : ReceiveStatus::closed;
    }
    return ReceiveStatus::closed;
  }
}

void close_socket(SocketHandle socket) {
  if (socket != kNoSocket) close_native(native(socket));
}

}  // namespace standin
