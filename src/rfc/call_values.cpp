#include "rfc/call_values.h"

#include <cstring>

std::string blank_filled(std::string_view value, std::size_t width) {
  std::string filled(value.substr(0, width));
  filled.resize(width, ' ');
  return filled;
}

std::string blank_padded(std::string_view value, std::size_t width) {
  std::string padded(value);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

RfcParameter char_parameter(const char* name, std::string* buffer) {
  return {name, static_cast<unsigned>(std::strlen(name)), kRfcTypeChar,
          static_cast<unsigned>(buffer->size()), buffer->data()};
}

RfcTable table_entry(const char* name, RfcTypeHandle row_type, ItHandle table) {
  return {name, static_cast<unsigned>(std::strlen(name)), row_type, table};
}

std::string exception_name(const char* exception) {
  return exception != nullptr ? std::string(exception) : std::string();
}
