#include "rfc/call_values.h"

#include <cstring>

namespace velotrix {

namespace {

unsigned name_length(const char* name) {
  return static_cast<unsigned>(std::strlen(name));
}

}  // namespace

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
  return {name, name_length(name), kRfcTypeChar, static_cast<unsigned>(buffer->size()),
          buffer->data()};
}

RfcParameter integer_parameter(const char* name, std::int32_t* value) {
  return {name, name_length(name), kRfcTypeInteger, sizeof *value, value};
}

RfcTable table_entry(const char* name, RfcTypeHandle row_type, ItHandle table) {
  return {name, name_length(name), row_type, table};
}

CallOutcome call_function_module(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                                 const char* function, const RfcParameter* exporting,
                                 const RfcParameter* importing, const RfcTable* tables) {
  CallOutcome outcome;
  outcome.call_code = library->RfcCall(handle, function, exporting, tables);
  log->line(static_cast<long>(handle), "RfcCall called", "");
  if (outcome.call_code != kRfcOk) return outcome;

  char* raised = nullptr;
  outcome.receive_code = library->RfcReceive(handle, importing, tables, &raised);
  log->line(static_cast<long>(handle), "RfcReceive called", "");
  if ((outcome.receive_code == kRfcException || outcome.receive_code == kRfcSystemException) &&
      raised != nullptr) {
    outcome.exception = raised;
  }
  return outcome;
}

}  // namespace velotrix
