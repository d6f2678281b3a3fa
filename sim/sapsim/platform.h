// What sapsim needs of its operating system, POSIX or Windows, in one place:
// broken pipes, the listening sockets' address option, process ids, sleeping.
#ifndef VELOTRIX_SIM_SAPSIM_PLATFORM_H_
#define VELOTRIX_SIM_SAPSIM_PLATFORM_H_

#include <asio/ip/tcp.hpp>

namespace sapsim {

// A write to a connection the client has closed fails with an error
// instead of ending the process (POSIX: SIGPIPE ignored; Windows has no
// such signal).
void ignore_broken_pipes();

// Sets the address option of a listening socket before it is bound. POSIX:
// the address may be bound again at once while old connections linger.
// Windows: no other socket may bind the same address and port, which a
// plain Windows socket would allow.
void set_listen_address_option(asio::ip::tcp::acceptor& acceptor, asio::error_code& ec);

unsigned long current_process_id();

void sleep_milliseconds(int ms);

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_PLATFORM_H_
