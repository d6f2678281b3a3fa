// The NetWeaver library's functions the binding calls, as one record of
// pointers: resolved from a loaded library, or in tests given by hand.
#ifndef VELOTRIX_BINDING_NETWEAVER_FUNCTIONS_H_
#define VELOTRIX_BINDING_NETWEAVER_FUNCTIONS_H_

#include <functional>
#include <string>

#include "binding/netweaver_api.h"

namespace velotrix {

struct NetWeaverFunctions {
  NwOpenConnection open_connection = nullptr;
  NwCloseConnection close_connection = nullptr;
  NwGetFunctionDesc get_function_desc = nullptr;
  NwCreateFunction create_function = nullptr;
  NwDestroyFunction destroy_function = nullptr;
  NwInvoke invoke = nullptr;
  NwSetChars set_chars = nullptr;
  NwGetChars get_chars = nullptr;
  NwSetBytes set_bytes = nullptr;
  NwGetBytes get_bytes = nullptr;
  NwSetInt set_int = nullptr;
  NwGetInt get_int = nullptr;
  NwGetTable get_table = nullptr;
  NwGetRowCount get_row_count = nullptr;
  NwMoveTo move_to = nullptr;
  NwGetCurrentRow get_current_row = nullptr;
  NwAppendNewRow append_new_row = nullptr;
  NwGetVersion get_version = nullptr;
  NwDescribeType describe_type = nullptr;
  NwGetFieldDescByName get_field_desc_by_name = nullptr;
  NwGetParameterDescByName get_parameter_desc_by_name = nullptr;
};

// "_Name@N", the name a __stdcall function carries when its export is decorated.
std::string decorated_name(const NwFunctionName& function);

// The address a library exports under a name; null when none.
using ExportLookup = std::function<void*(const char* name)>;

// Looks up every function of kNetWeaverFunctions, by its plain name and
// then by its decorated one. False when one is missing: `missing` then
// names the first, and `functions` is left as it was.
bool resolve_netweaver_functions(const ExportLookup& lookup, NetWeaverFunctions* functions,
                                 std::string* missing);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_FUNCTIONS_H_
