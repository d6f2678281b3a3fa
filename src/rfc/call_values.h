// Values exchanged with remote function modules: fixed-width character
// values filled with blanks, the parameter and table list entries that point
// at them, and one function module's call and answer.
#ifndef VELOTRIX_RFC_CALL_VALUES_H_
#define VELOTRIX_RFC_CALL_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diag/trace_report.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// `value` filled up with blanks to `width` characters, or cut to `width`.
std::string blank_filled(std::string_view value, std::size_t width);

// `value` filled up with blanks to at least `width` characters; longer stays whole.
std::string blank_padded(std::string_view value, std::size_t width);

// A character parameter whose value is the whole of `buffer` (no NUL sent).
RfcParameter char_parameter(const char* name, std::string* buffer);

// A four-byte integer parameter.
RfcParameter integer_parameter(const char* name, std::int32_t* value);

// The entry that ends a parameter list, and the one that ends a table list.
inline constexpr RfcParameter kEndOfParameters = {nullptr, 0, 0, 0, nullptr};
inline constexpr RfcTable kEndOfTables = {nullptr, 0, 0, nullptr};

// A table list entry for `table` with rows of `row_type`.
RfcTable table_entry(const char* name, RfcTypeHandle row_type, ItHandle table);

// What one function module's call gave: the code of RfcCall, the code of
// RfcReceive (called only after a call that gave 0), and the exception's
// name on codes 2 and 3.
struct CallOutcome {
  int call_code = kRfcOk;
  int receive_code = -1;  // -1: not received
  std::string exception;

  // The library's code for the whole call.
  int code() const { return call_code != kRfcOk ? call_code : receive_code; }
};

// One remote function module: RfcCall, then (only after 0) RfcReceive with
// the same table list, each followed by its diagnostic line.
CallOutcome call_function_module(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                                 const char* function, const RfcParameter* exporting,
                                 const RfcParameter* importing, const RfcTable* tables);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_CALL_VALUES_H_
