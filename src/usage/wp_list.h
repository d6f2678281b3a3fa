// The work-process list query: SXMI_XMB_WP_LIST_READ into a table of
// WPLISTNMS rows, with the row structures installed on first use.
#ifndef VELOTRIX_USAGE_WP_LIST_H_
#define VELOTRIX_USAGE_WP_LIST_H_

#include <cstdint>
#include <string>

#include "diag/trace_report.h"
#include "rfc/call_values.h"
#include "rfc/rfc_library.h"
#include "rfc/structure.h"

namespace velotrix {

// The rows of SRV_LIST_NUMBERS: structure SRVLISTNUM.
inline constexpr RfcStructureElement kSrvlistnum[] = {
    {"HOSTADR", kRfcTypeBytes, 4, 0, 0},
    {"SERVNO", kRfcTypeBytes, 2, 0, 0},
};

// The rows of WP_LIST_NAMES: structure WPLISTNMS.
inline constexpr RfcStructureElement kWplistnms[] = {
    {"WP_NO", kRfcTypeChar, 2, 0, 0},       {"WP_TYP", kRfcTypeChar, 3, 0, 0},
    {"WP_PID", kRfcTypeChar, 8, 0, 0},      {"WP_STATUS", kRfcTypeChar, 7, 0, 0},
    {"WP_WAITING", kRfcTypeChar, 5, 0, 0},  {"WP_SEM", kRfcTypeChar, 2, 0, 0},
    {"WP_RESTART", kRfcTypeChar, 4, 0, 0},  {"WP_DUMPS", kRfcTypeChar, 2, 0, 0},
    {"WP_CPU", kRfcTypeChar, 8, 0, 0},      {"WP_ELTIME", kRfcTypeChar, 6, 0, 0},
    {"WP_MANDT", kRfcTypeChar, 3, 0, 0},    {"WP_BNAME", kRfcTypeChar, 12, 0, 0},
    {"WP_REPORT", kRfcTypeChar, 8, 0, 0},   {"WP_ACTION", kRfcTypeChar, 25, 0, 0},
    {"WP_TABLE", kRfcTypeChar, 10, 0, 0},   {"WP_SERVER", kRfcTypeChar, 20, 0, 0},
    {"WP_WAITINF", kRfcTypeChar, 40, 0, 0}, {"WP_WAITTIM", kRfcTypeChar, 8, 0, 0},
};

inline constexpr unsigned kSrvListRowLength = row_length(kSrvlistnum);
inline constexpr unsigned kWpListRowLength = row_length(kWplistnms);

// The fields of a WPLISTNMS row the usage tally reads.
inline constexpr RowField kWpTypField = row_field(kWplistnms, "WP_TYP");
inline constexpr RowField kWpMandtField = row_field(kWplistnms, "WP_MANDT");
inline constexpr RowField kWpBnameField = row_field(kWplistnms, "WP_BNAME");

// The row types of the two tables, installed once per process.
struct WpListTypes {
  RfcTypeHandle srvlistnum = 0;
  RfcTypeHandle wplistnms = 0;
};

// Calls SXMI_XMB_WP_LIST_READ with the blank-filled user (16) and
// destination (32) and the two tables; `entries` receives NUMBER_OF_ENTRIES.
CallOutcome sxmi_xmb_wp_list_read(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                                  WpListTypes* types, std::string* user_name, std::string* rfc_dest,
                                  std::int32_t* entries, ItHandle server_list, ItHandle wp_list);

}  // namespace velotrix

#endif  // VELOTRIX_USAGE_WP_LIST_H_
