#include "rfc/call_values.h"

#include <cstring>

#include "diag/trace_report.h"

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

int call_function_module(RfcHandle handle, const char* function, const RfcParameter* exporting,
                         const RfcParameter* importing, const RfcTable* tables,
                         std::string* exception) {
  int code = RfcCall(handle, function, exporting, tables);
  trace_line(static_cast<long>(handle), "RfcCall called", "");
  if (code != kRfcOk) return code;

  char* raised = nullptr;
  code = RfcReceive(handle, importing, tables, &raised);
  trace_line(static_cast<long>(handle), "RfcReceive called", "");
  if (code == kRfcException || code == kRfcSystemException) *exception = exception_name(raised);
  return code;
}
