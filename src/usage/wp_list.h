// The work-process list query: SXMI_XMB_WP_LIST_READ into a table of
// WPLISTNMS rows, with the row structures installed on first use.
#ifndef VELOTRIX_USAGE_WP_LIST_H_
#define VELOTRIX_USAGE_WP_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "rfc/rfc_library.h"

extern RfcTypeHandle srvlistnum_type;  // row type of SRVLISTNUM, 0 until installed
extern RfcTypeHandle wplistnms_type;   // row type of WPLISTNMS, 0 until installed

inline constexpr unsigned kSrvListRowLength = 6;
inline constexpr unsigned kWpListRowLength = 173;

// The fields of a WPLISTNMS row the usage tally reads: offset and length.
inline constexpr std::size_t kWpTypOffset = 2;
inline constexpr std::size_t kWpTypLength = 3;
inline constexpr std::size_t kWpMandtOffset = 47;
inline constexpr std::size_t kWpMandtLength = 3;
inline constexpr std::size_t kWpBnameOffset = 50;
inline constexpr std::size_t kWpBnameLength = 12;

// Calls SXMI_XMB_WP_LIST_READ with the blank-filled user (16) and
// destination (32) and the two tables; `entries` receives NUMBER_OF_ENTRIES,
// `exception` the name on codes 2 and 3. Returns the RFC return code.
int sxmi_xmb_wp_list_read(RfcHandle handle, std::string* user_name, std::string* rfc_dest,
                          std::int32_t* entries, ItHandle server_list, ItHandle wp_list,
                          std::string* exception);

#endif  // VELOTRIX_USAGE_WP_LIST_H_
