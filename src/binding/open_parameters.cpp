#include "binding/open_parameters.h"

#include <optional>
#include <utility>

#include "binding/destination_entry.h"
#include "platform/text.h"

namespace velotrix {

namespace {

constexpr int kHighestSystemNumber = 99;

void add(OpenParameters* parameters, const char* name, std::string_view value) {
  parameters->push_back({name, std::string(value)});
}

void add_when_given(OpenParameters* parameters, const char* name,
                    const std::optional<std::string>& value) {
  if (value.has_value()) add(parameters, name, *value);
}

void add_when_given(OpenParameters* parameters, const char* name, const std::string& value) {
  if (!value.empty()) add(parameters, name, value);
}

bool refuse(std::string* reason, std::string text) {
  *reason = std::move(text);
  return false;
}

bool invalid_system_number(int number, std::string* reason) {
  return refuse(reason, "invalid system number " + std::to_string(number));
}

bool add_server_parameters(const OpenRequest& request, OpenParameters* parameters,
                           std::string* reason) {
  // Refused here with the classic library's reason, so that a profile
  // without a host fails alike through either library.
  if (!request.host_name.has_value()) return refuse(reason, "no partner host name given");
  std::string sysnr;
  if (!system_number_text(request.system_number, &sysnr)) {
    return invalid_system_number(request.system_number, reason);
  }
  add(parameters, "ashost", *request.host_name);
  add(parameters, "sysnr", sysnr);
  add_when_given(parameters, "gwhost", request.gateway_host);
  add_when_given(parameters, "gwserv", request.gateway_service);
  add(parameters, "client", request.client);
  add(parameters, "user", request.user);
  add(parameters, "passwd", request.password);
  add(parameters, "lang", request.language);
  return true;
}

bool add_entry_parameters(const DestinationEntry& entry, OpenParameters* parameters,
                          std::string* reason) {
  if (entry.type == DestinationEntry::Type::kApplicationServer) {
    std::string sysnr;
    const int number = decimal_value(entry.sysnr);
    if (!system_number_text(number, &sysnr)) return invalid_system_number(number, reason);
    add(parameters, "ashost", entry.ashost);
    add(parameters, "sysnr", sysnr);
    add_when_given(parameters, "gwhost", entry.gwhost);
    add_when_given(parameters, "gwserv", entry.gwserv);
  } else {
    add(parameters, "mshost", entry.mshost);
    add_when_given(parameters, "msserv", entry.msserv);
    add(parameters, "sysid", entry.r3name);  // the system ID, as the library names it
    add_when_given(parameters, "group", entry.group);
  }
  add_when_given(parameters, "saprouter", entry.saprouter);
  return true;
}

// The logon values and the destination's name go as they stand, blanks
// included: the classic library is given the same values in its connect
// string, those with a blank in double quotes.
bool add_destination_parameters(const OpenRequest& request, const std::string* ini_text,
                                OpenParameters* parameters, std::string* reason) {
  const std::string& destination = request.destination;
  DestinationEntry entry;
  std::string type;
  const DestinationLookup lookup =
      ini_text != nullptr ? find_destination_entry(*ini_text, destination, &entry, &type)
                          : DestinationLookup::kNotFound;
  if (lookup == DestinationLookup::kOtherType) {
    return refuse(reason, "destination " + destination + " has TYPE=" + type +
                              ", which the NetWeaver RFC library does not support");
  }
  if (lookup == DestinationLookup::kNotFound) {
    return refuse(reason, "destination " + destination + " not found in SapRfc.ini");
  }
  if (!add_entry_parameters(entry, parameters, reason)) return false;
  add(parameters, "client", request.client);
  add(parameters, "user", request.user);
  add(parameters, "passwd", request.password);
  add(parameters, "lang", request.language);
  return true;
}

}  // namespace

bool system_number_text(int number, std::string* text) {
  if (number < 0 || number > kHighestSystemNumber) return false;
  *text = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  return true;
}

bool open_parameters(const OpenRequest& request, const std::string* ini_text,
                     OpenParameters* parameters, std::string* reason) {
  parameters->clear();
  if (request.route == OpenRoute::kApplicationServer) {
    return add_server_parameters(request, parameters, reason);
  }
  if (request.route == OpenRoute::kDestination) {
    return add_destination_parameters(request, ini_text, parameters, reason);
  }
  return refuse(reason,
                "R/2 connections through a gateway are not supported by the NetWeaver RFC library");
}

}  // namespace velotrix
