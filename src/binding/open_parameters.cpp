#include "binding/open_parameters.h"

#include "binding/destination_entry.h"
#include "platform/text.h"

namespace velotrix {

namespace {

constexpr int kHighestSystemNumber = 99;

void add(OpenParameters* parameters, const char* name, std::string_view value) {
  parameters->push_back({name, std::string(value)});
}

void add_when_given(OpenParameters* parameters, const char* name, const char* value) {
  if (value != nullptr) add(parameters, name, value);
}

void add_when_given(OpenParameters* parameters, const char* name, const std::string& value) {
  if (!value.empty()) add(parameters, name, value);
}

bool invalid_system_number(int number, std::string* reason) {
  *reason = "invalid system number " + std::to_string(number);
  return false;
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
    add(parameters, "r3name", entry.r3name);
    add_when_given(parameters, "group", entry.group);
  }
  add_when_given(parameters, "saprouter", entry.saprouter);
  return true;
}

}  // namespace

bool parse_connect_fields(std::string_view text, ConnectFields* fields) {
  *fields = ConnectFields{};
  struct KeyField {
    std::string_view key;
    std::string* field;
    bool seen;
  };
  KeyField keys[] = {{"CLIENT", &fields->client, false},
                     {"USER", &fields->user, false},
                     {"PASSWD", &fields->password, false},
                     {"LANG", &fields->language, false},
                     {"DEST", &fields->destination, false}};
  std::size_t position = 0;
  while (position < text.size()) {
    if (text[position] == ' ') {
      ++position;
      continue;
    }
    std::size_t end = text.find(' ', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(position, end - position);
    position = end;
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) return false;
    KeyField* named = nullptr;
    for (KeyField& k : keys) {
      if (k.key == word.substr(0, equals)) named = &k;
    }
    if (named == nullptr || named->seen) return false;
    named->seen = true;
    named->field->assign(word.substr(equals + 1));
  }
  fields->has_destination = keys[4].seen;
  return true;
}

bool system_number_text(int number, std::string* text) {
  if (number < 0 || number > kHighestSystemNumber) return false;
  *text = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  return true;
}

bool parameters_from_options(const ConnectionOptions* options, OpenParameters* parameters,
                             std::string* reason) {
  parameters->clear();
  if (options == nullptr || options->details == nullptr) {
    *reason = "no connection options given";
    return false;
  }
  if (options->mode == kRfcModeGateway) {
    *reason = "R/2 connections through a gateway are not supported by the NetWeaver RFC library";
    return false;
  }
  const auto* server = static_cast<const ServerOptions*>(options->details);
  // Refused here with the classic library's reason, so that a profile
  // without a host fails alike through either library.
  if (server->host_name == nullptr) {
    *reason = "no partner host name given";
    return false;
  }
  std::string sysnr;
  if (!system_number_text(server->system_number, &sysnr)) {
    return invalid_system_number(server->system_number, reason);
  }
  add(parameters, "ashost", server->host_name);
  add(parameters, "sysnr", sysnr);
  add_when_given(parameters, "gwhost", server->gateway_host);
  add_when_given(parameters, "gwserv", server->gateway_service);
  add_when_given(parameters, "client", options->client);
  add_when_given(parameters, "user", options->user);
  add_when_given(parameters, "passwd", options->password);
  add_when_given(parameters, "lang", options->language);
  return true;
}

bool parameters_from_destination(std::string_view connect_string, const std::string* ini_text,
                                 OpenParameters* parameters, std::string* reason) {
  parameters->clear();
  ConnectFields fields;
  if (!parse_connect_fields(connect_string, &fields) || !fields.has_destination) {
    *reason = "invalid connect string";
    return false;
  }
  DestinationEntry entry;
  std::string type;
  const DestinationLookup lookup =
      ini_text != nullptr ? find_destination_entry(*ini_text, fields.destination, &entry, &type)
                          : DestinationLookup::kNotFound;
  if (lookup == DestinationLookup::kOtherType) {
    *reason = "destination " + fields.destination + " has TYPE=" + type +
              ", which the NetWeaver RFC library does not support";
    return false;
  }
  if (lookup == DestinationLookup::kNotFound) {
    *reason = "destination " + fields.destination + " not found in SapRfc.ini";
    return false;
  }
  if (!add_entry_parameters(entry, parameters, reason)) return false;
  add(parameters, "client", fields.client);
  add(parameters, "user", fields.user);
  add(parameters, "passwd", fields.password);
  add(parameters, "lang", fields.language);
  return true;
}

}  // namespace velotrix
