#include "binding/netweaver_functions.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace velotrix {

namespace {

constexpr std::size_t kFunctionCount = std::size(kNetWeaverFunctions);
using Addresses = std::array<void*, kFunctionCount>;

// The place of `name` in kNetWeaverFunctions; the list's length when it is not there.
constexpr std::size_t index_of(std::string_view name) {
  for (std::size_t index = 0; index < kFunctionCount; ++index) {
    if (kNetWeaverFunctions[index].name == name) return index;
  }
  return kFunctionCount;
}

// Sets `slot` from the address at `Index`; a name the list lacks does not compile.
template <std::size_t Index, typename Pointer>
void take(const Addresses& addresses, Pointer* slot) {
  static_assert(Index < kFunctionCount, "not a function of kNetWeaverFunctions");
  *slot = reinterpret_cast<Pointer>(std::get<Index>(addresses));
}

void assign(const Addresses& a, NetWeaverFunctions* f) {
  take<index_of("RfcOpenConnection")>(a, &f->open_connection);
  take<index_of("RfcCloseConnection")>(a, &f->close_connection);
  take<index_of("RfcGetFunctionDesc")>(a, &f->get_function_desc);
  take<index_of("RfcCreateFunction")>(a, &f->create_function);
  take<index_of("RfcDestroyFunction")>(a, &f->destroy_function);
  take<index_of("RfcInvoke")>(a, &f->invoke);
  take<index_of("RfcSetChars")>(a, &f->set_chars);
  take<index_of("RfcGetChars")>(a, &f->get_chars);
  take<index_of("RfcSetBytes")>(a, &f->set_bytes);
  take<index_of("RfcGetBytes")>(a, &f->get_bytes);
  take<index_of("RfcSetInt")>(a, &f->set_int);
  take<index_of("RfcGetInt")>(a, &f->get_int);
  take<index_of("RfcGetTable")>(a, &f->get_table);
  take<index_of("RfcGetRowCount")>(a, &f->get_row_count);
  take<index_of("RfcMoveTo")>(a, &f->move_to);
  take<index_of("RfcGetCurrentRow")>(a, &f->get_current_row);
  take<index_of("RfcAppendNewRow")>(a, &f->append_new_row);
  take<index_of("RfcGetVersion")>(a, &f->get_version);
  take<index_of("RfcDescribeType")>(a, &f->describe_type);
  take<index_of("RfcGetFieldDescByName")>(a, &f->get_field_desc_by_name);
  take<index_of("RfcGetParameterDescByName")>(a, &f->get_parameter_desc_by_name);
}

// The record has one slot per function of the list.
static_assert(sizeof(NetWeaverFunctions) == kFunctionCount * sizeof(NwInvoke));

}  // namespace

std::string decorated_name(const NwFunctionName& function) {
  std::string name = "_";
  name += function.name;
  name += '@';
  name += std::to_string(function.argument_bytes);
  return name;
}

bool resolve_netweaver_functions(const ExportLookup& lookup, NetWeaverFunctions* functions,
                                 std::string* missing) {
  Addresses addresses{};
  for (std::size_t index = 0; index < kFunctionCount; ++index) {
    const NwFunctionName& function = kNetWeaverFunctions[index];
    void* address = lookup(function.name);
    if (address == nullptr) address = lookup(decorated_name(function).c_str());
    if (address == nullptr) {
      *missing = function.name;
      return false;
    }
    addresses[index] = address;
  }
  assign(addresses, functions);
  return true;
}

}  // namespace velotrix
