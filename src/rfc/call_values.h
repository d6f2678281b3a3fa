// Values exchanged with remote function modules: fixed-width character
// values filled with blanks, the parameter and table list entries that point
// at them, and the exception name the library hands back.
#ifndef VELOTRIX_RFC_CALL_VALUES_H_
#define VELOTRIX_RFC_CALL_VALUES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "rfc/rfc_library.h"

// `value` filled up with blanks to `width` characters, or cut to `width`.
std::string blank_filled(std::string_view value, std::size_t width);

// `value` filled up with blanks to at least `width` characters; longer stays whole.
std::string blank_padded(std::string_view value, std::size_t width);

// A character parameter whose value is the whole of `buffer` (no NUL sent).
RfcParameter char_parameter(const char* name, std::string* buffer);

// The entry that ends a parameter list, and the one that ends a table list.
inline constexpr RfcParameter kEndOfParameters = {nullptr, 0, 0, 0, nullptr};
inline constexpr RfcTable kEndOfTables = {nullptr, 0, 0, nullptr};

// A table list entry for `table` with rows of `row_type`.
RfcTable table_entry(const char* name, RfcTypeHandle row_type, ItHandle table);

// The exception name returned by RfcReceive, whole; empty for null.
std::string exception_name(const char* exception);

// One remote function module: RfcCall, then (only after 0) RfcReceive with
// the same table list, each followed by its diagnostic line; on codes 2 and
// 3 the exception's name goes to *exception. Returns the library's code.
int call_function_module(RfcHandle handle, const char* function, const RfcParameter* exporting,
                         const RfcParameter* importing, const RfcTable* tables,
                         std::string* exception);

#endif  // VELOTRIX_RFC_CALL_VALUES_H_
