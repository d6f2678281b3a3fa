// The work-process list query: SXMI_XMB_WP_LIST_READ with its two tables,
// and where the fields the tally reads lie in a WPLISTNMS row.
#ifndef VELOTRIX_USAGE_WP_LIST_H_
#define VELOTRIX_USAGE_WP_LIST_H_

#include <cstddef>
#include <string_view>

#include "rfc/call_values.h"
#include "seam/rfc_library.h"

namespace velotrix {

// The fields of a WPLISTNMS row, in their order, with their lengths.
struct WpListField {
  std::string_view name;
  std::size_t length;
};
inline constexpr WpListField kWplistnms[] = {
    {"WP_NO", 2},      {"WP_TYP", 3},      {"WP_PID", 8},     {"WP_STATUS", 7},  {"WP_WAITING", 5},
    {"WP_SEM", 2},     {"WP_RESTART", 4},  {"WP_DUMPS", 2},   {"WP_CPU", 8},     {"WP_ELTIME", 6},
    {"WP_MANDT", 3},   {"WP_BNAME", 12},   {"WP_REPORT", 8},  {"WP_ACTION", 25}, {"WP_TABLE", 10},
    {"WP_SERVER", 20}, {"WP_WAITINF", 40}, {"WP_WAITTIM", 8},
};

// The bytes of a WPLISTNMS row: the fields' lengths added up.
constexpr std::size_t wp_list_row_length() {
  std::size_t length = 0;
  for (const WpListField& field : kWplistnms) length += field.length;
  return length;
}

// SXMI_XMB_WP_LIST_READ with the blank-filled user (16, required) and an
// empty destination (32, left out where the function lacks it);
// NUMBER_OF_ENTRIES comes back, with the tables SRV_LIST_NUMBERS
// (SRVLISTNUM) and WP_LIST_NAMES (WPLISTNMS), the latter the call's second
// table. Of the rows the tally reads WP_TYP, WP_MANDT and WP_BNAME alone, in
// this order, and no field of SRV_LIST_NUMBERS.
FunctionCall sxmi_xmb_wp_list_read(std::string_view user_name);

}  // namespace velotrix

#endif  // VELOTRIX_USAGE_WP_LIST_H_
