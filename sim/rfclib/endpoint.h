// Where an open connects: the endpoint rules of the two connection modes,
// each failure with the reason the library reports for it.
#ifndef VELOTRIX_SIM_RFCLIB_ENDPOINT_H_
#define VELOTRIX_SIM_RFCLIB_ENDPOINT_H_

#include <string>
#include <string_view>

#include "sim/rfclib/socket.h"

namespace standin {

struct Endpoint {
  std::string host;  // without trailing blanks, as shown in reasons
  unsigned port = 0;
  LoopbackAddress address;
};

// Application server: port 3300 + system number (0..99).
bool server_endpoint(const char* host, long long system_number, Endpoint& endpoint,
                     std::string& reason);

// Gateway: the service is a port number or sapgwNN (port 3300 + NN).
bool gateway_endpoint(const char* host, const char* service, Endpoint& endpoint,
                      std::string& reason);

// The decimal value of the leading digits of a system number text (none: 0),
// held at a bound far above every valid number.
long long leading_number(std::string_view text);

// "<host>:<port>", as reasons show an endpoint.
std::string endpoint_text(const Endpoint& endpoint);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_ENDPOINT_H_
