#include "sim/rfclib/endpoint.h"

namespace standin {

namespace {

constexpr unsigned kBasePort = 3300;

std::string_view without_trailing_blanks(const char* text) {
  std::string_view s(text);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Host presence and the loopback rule, shared by both modes.
bool take_host(const char* host, Endpoint& endpoint, std::string& reason) {
  if (host == nullptr || without_trailing_blanks(host).empty()) {
    reason = "no partner host name given";
    return false;
  }
  endpoint.host = std::string(without_trailing_blanks(host));
  if (!parse_loopback_address(endpoint.host, endpoint.address)) {
    reason = "partner '" + endpoint.host + "' is not a local simulator";
    return false;
  }
  return true;
}

}  // namespace

long long leading_number(std::string_view text) {
  constexpr long long kBound = 1000000000LL;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kBound) value = kBound;
  }
  return value;
}

bool server_endpoint(const char* host, long long system_number, Endpoint& endpoint,
                     std::string& reason) {
  if (!take_host(host, endpoint, reason)) return false;
  if (system_number < 0 || system_number > 99) {
    reason = "invalid system number " + std::to_string(system_number);
    return false;
  }
  endpoint.port = kBasePort + static_cast<unsigned>(system_number);
  return true;
}

bool gateway_endpoint(const char* host, const char* service, Endpoint& endpoint,
                      std::string& reason) {
  if (!take_host(host, endpoint, reason)) return false;
  const std::string_view s =
      service == nullptr ? std::string_view() : without_trailing_blanks(service);
  if (all_digits(s) && s.size() <= 5) {
    const long long port = leading_number(s);
    if (port >= 1 && port <= 65535) {
      endpoint.port = static_cast<unsigned>(port);
      return true;
    }
  }
  if (s.size() == 7 && s.substr(0, 5) == "sapgw" && all_digits(s.substr(5))) {
    endpoint.port = kBasePort + static_cast<unsigned>(leading_number(s.substr(5)));
    return true;
  }
  reason = "invalid service '" + std::string(s) + "'";
  return false;
}

std::string endpoint_text(const Endpoint& endpoint) {
  return endpoint.host + ":" + std::to_string(endpoint.port);
}

}  // namespace standin
