#include "usage/wp_list.h"

#include "rfc/call_values.h"
#include "rfc/error_handler.h"

RfcTypeHandle srvlistnum_type = 0;
RfcTypeHandle wplistnms_type = 0;

namespace {

const RfcStructureElement kSrvlistnum[] = {
    {"HOSTADR", kRfcTypeBytes, 4, 0, 0},
    {"SERVNO", kRfcTypeBytes, 2, 0, 0},
};

const RfcStructureElement kWplistnms[] = {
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

template <unsigned N>
void install_once(const char* name, const RfcStructureElement (&elements)[N],
                  RfcTypeHandle* type_handle) {
  if (*type_handle != 0) return;
  if (RfcInstallStructure(name, elements, N, type_handle) != 0) {
    rfc_error_handler("RfcInstallStructure");
  }
}

}  // namespace

int sxmi_xmb_wp_list_read(RfcHandle handle, std::string* user_name, std::string* rfc_dest,
                          std::int32_t* entries, ItHandle server_list, ItHandle wp_list,
                          std::string* exception) {
  install_once("SRVLISTNUM", kSrvlistnum, &srvlistnum_type);
  install_once("WPLISTNMS", kWplistnms, &wplistnms_type);

  const RfcParameter exporting[] = {char_parameter("EXTERNAL_USER_NAME", user_name),
                                    char_parameter("INTERN_RFC_DEST", rfc_dest), kEndOfParameters};
  const RfcParameter importing[] = {
      {"NUMBER_OF_ENTRIES", 17, kRfcTypeInteger, sizeof(std::int32_t), entries}, kEndOfParameters};
  const RfcTable tables[] = {table_entry("SRV_LIST_NUMBERS", srvlistnum_type, server_list),
                             table_entry("WP_LIST_NAMES", wplistnms_type, wp_list), kEndOfTables};

  return call_function_module(handle, "SXMI_XMB_WP_LIST_READ", exporting, importing, tables,
                              exception);
}
