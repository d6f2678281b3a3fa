/*
 * Maps sapsim's few needs of the operating system to Windows or POSIX calls, chosen at compile
 * time by _WIN32. Both branches define the same functions, so a changed signature must change in
 * each.
 */
#include "sim/sapsim/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace sapsim {

#ifdef _WIN32

void ignore_broken_pipes() {}

// Asio's portable options do not include this one, so its type is built from Asio's boolean option
// template.
void set_listen_address_option(asio::ip::tcp::acceptor& acceptor, asio::error_code& ec) {
  using exclusive_address_use =
      asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(exclusive_address_use(true), ec);
}

unsigned long current_process_id() {
  return GetCurrentProcessId();
}

void sleep_milliseconds(int ms) {
  Sleep(static_cast<DWORD>(ms));
}

#else

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

void set_listen_address_option(asio::ip::tcp::acceptor& acceptor, asio::error_code& ec) {
  acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
}

unsigned long current_process_id() {
  return static_cast<unsigned long>(getpid());
}

void sleep_milliseconds(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

#endif

}  // namespace sapsim
