// Fuzz target: the NetWeaver binding's parameter builder (open_parameters)
// over a request and the text of "SapRfc.ini". The input: a byte for the
// route (bits 0-1) and which of host, gateway host and gateway service are
// given (bits 2-4); a byte for the system number (signed); then destination,
// host, gateway host, gateway service, client, user, password and language,
// each ended by a NUL; the rest is the file's text.
//
// The rules: a refusal gives no parameter and one of the builder's reasons;
// an application server gets its texts exactly as the request has them; a
// destination's logon is never refused, and is what the classic stand-in
// reads from the connect string the classic binding makes of the same values
// (a value with a blank in double quotes).
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "binding/classic_connect_string.h"
#include "binding/open_parameters.h"
#include "fuzz/fuzz_support.h"
#include "sim/rfclib/connect_string.h"

namespace {

constexpr const char* kReasonStarts[] = {"no partner host name given", "invalid system number ",
                                         "R/2 connections through a gateway", "destination "};

std::optional<std::string> given_if(bool given, std::string_view text) {
  if (!given) return std::nullopt;
  return std::string(text);
}

OpenRequest request_of(std::string_view& input) {
  OpenRequest request;
  const auto flags = static_cast<unsigned char>(input.empty() ? 0 : input.front());
  input.remove_prefix(input.empty() ? 0 : 1);
  const auto number = static_cast<signed char>(input.empty() ? 0 : input.front());
  input.remove_prefix(input.empty() ? 0 : 1);
  const OpenRoute routes[] = {OpenRoute::kApplicationServer, OpenRoute::kGateway,
                              OpenRoute::kDestination, OpenRoute::kDestination};
  request.route = routes[flags & 3];
  request.system_number = number;
  request.destination = take_until(input, '\0');
  request.host_name = given_if((flags & 4) != 0, take_until(input, '\0'));
  request.gateway_host = given_if((flags & 8) != 0, take_until(input, '\0'));
  request.gateway_service = given_if((flags & 16) != 0, take_until(input, '\0'));
  request.client = take_until(input, '\0');
  request.user = take_until(input, '\0');
  request.password = take_until(input, '\0');
  request.language = take_until(input, '\0');
  return request;
}

void check_refusal(const OpenParameters& parameters, const std::string& reason) {
  if (!parameters.empty()) rule_broken("parameters of a refused open");
  for (const char* start : kReasonStarts) {
    if (reason.rfind(start, 0) == 0) return;
  }
  rule_broken("a reason of no known form", reason);
}

void expect(const OpenParameter& parameter, const char* name, std::string_view value) {
  if (parameter.name != name || parameter.value != value) {
    rule_broken("a parameter other than the request's", parameter.name + "=" + parameter.value);
  }
}

void check_server(const OpenRequest& request, const OpenParameters& parameters) {
  if (!request.host_name.has_value()) rule_broken("a server open without a host");
  const std::size_t expected =
      6 + (request.gateway_host ? 1 : 0) + (request.gateway_service ? 1 : 0);
  if (parameters.size() != expected) rule_broken("a server open's parameter count");
  std::size_t at = 0;
  expect(parameters[at++], "ashost", *request.host_name);
  const std::string& sysnr = parameters[at++].value;
  const int number = request.system_number;
  if (sysnr.size() != 2 || sysnr[0] - '0' != number / 10 || sysnr[1] - '0' != number % 10) {
    rule_broken("a system number other than the request's", sysnr);
  }
  if (request.gateway_host) expect(parameters[at++], "gwhost", *request.gateway_host);
  if (request.gateway_service) expect(parameters[at++], "gwserv", *request.gateway_service);
  expect(parameters[at++], "client", request.client);
  expect(parameters[at++], "user", request.user);
  expect(parameters[at++], "passwd", request.password);
  expect(parameters[at++], "lang", request.language);
}

// The connect string the classic route gives the library for the same request.
std::string connect_string(const OpenRequest& request) {
  std::string text;
  append_connect_word("CLIENT", request.client, &text);
  append_connect_word("USER", request.user, &text);
  append_connect_word("PASSWD", request.password, &text);
  append_connect_word("LANG", request.language, &text);
  append_connect_word("DEST", request.destination, &text);
  return text;
}

bool holds_quote(const OpenRequest& request) {
  const std::string* values[] = {&request.client, &request.user, &request.password,
                                 &request.language, &request.destination};
  for (const std::string* value : values) {
    if (value->find('"') != std::string::npos) return true;
  }
  return false;
}

void check_destination(const OpenRequest& request, bool opened, const std::string& reason,
                       const OpenParameters& parameters) {
  // The stand-in's reading of a quoted value is not the binding's to mirror.
  if (holds_quote(request)) return;
  standin::ConnectString parsed;
  if (!standin::parse_connect_string(connect_string(request), parsed)) {
    rule_broken("a connect string of the classic binding its library refuses");
  }
  if (!opened) {
    const std::string named = "destination " + parsed.destination + " ";
    if (reason.rfind("destination ", 0) == 0 && reason.rfind(named, 0) != 0) {
      rule_broken("a reason naming another destination", reason);
    }
    return;
  }
  const std::size_t count = parameters.size();
  if (count < 6) rule_broken("a destination's open without its entry");
  expect(parameters[count - 4], "client", parsed.client);
  expect(parameters[count - 3], "user", parsed.user);
  expect(parameters[count - 2], "passwd", parsed.password);
  expect(parameters[count - 1], "lang", parsed.language);
  const std::string& first = parameters[0].name;
  if (first != "ashost" && first != "mshost") rule_broken("an entry of no type", first);
}

void check_names_once(const OpenParameters& parameters) {
  std::set<std::string> names;
  for (const OpenParameter& parameter : parameters) {
    if (!names.insert(parameter.name).second) rule_broken("a parameter twice", parameter.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = as_text(data, size);
  const OpenRequest request = request_of(input);
  const std::string ini(input);
  OpenParameters parameters;
  std::string reason;
  const bool opened = open_parameters(request, &ini, &parameters, &reason);
  if (!opened) check_refusal(parameters, reason);
  if (opened) check_names_once(parameters);
  switch (request.route) {
    case OpenRoute::kApplicationServer:
      if (opened) check_server(request, parameters);
      break;
    case OpenRoute::kGateway:
      if (opened) rule_broken("an R/2 open");
      break;
    case OpenRoute::kDestination:
      check_destination(request, opened, reason, parameters);
      break;
  }
  return 0;
}
