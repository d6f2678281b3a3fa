#include "usage/wp_list.h"

namespace velotrix {

static_assert(kWpListRowLength == 173 && kSrvListRowLength == 6);

CallOutcome sxmi_xmb_wp_list_read(RfcLibrary* library, RfcHandle handle, TraceLog* log,
                                  WpListTypes* types, std::string* user_name, std::string* rfc_dest,
                                  std::int32_t* entries, ItHandle server_list, ItHandle wp_list) {
  install_structure_once(library, "SRVLISTNUM", kSrvlistnum, &types->srvlistnum);
  install_structure_once(library, "WPLISTNMS", kWplistnms, &types->wplistnms);

  const RfcParameter exporting[] = {char_parameter("EXTERNAL_USER_NAME", user_name),
                                    char_parameter("INTERN_RFC_DEST", rfc_dest), kEndOfParameters};
  const RfcParameter importing[] = {integer_parameter("NUMBER_OF_ENTRIES", entries),
                                    kEndOfParameters};
  const RfcTable tables[] = {table_entry("SRV_LIST_NUMBERS", types->srvlistnum, server_list),
                             table_entry("WP_LIST_NAMES", types->wplistnms, wp_list), kEndOfTables};
  return call_function_module(library, handle, log, "SXMI_XMB_WP_LIST_READ", exporting, importing,
                              tables);
}

}  // namespace velotrix
