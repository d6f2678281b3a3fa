#include "usage/wp_list.h"

namespace velotrix {

namespace {

constexpr std::size_t kUserNameWidth = 16;
constexpr std::size_t kRfcDestWidth = 32;
constexpr std::size_t kHostAddressLength = 4;
constexpr std::size_t kServerNumberLength = 2;

static_assert(wp_list_row_length() == 173, "a WPLISTNMS row is 173 characters");

CallTable wp_list_names() {
  CallTable table = call_table("WP_LIST_NAMES", "WPLISTNMS", {});
  for (const WpListField& field : kWplistnms) {
    const bool tallied =
        field.name == "WP_TYP" || field.name == "WP_MANDT" || field.name == "WP_BNAME";
    table.fields.push_back({std::string(field.name), ValueType::kChar, field.length, tallied});
  }
  return table;
}

}  // namespace

FunctionCall sxmi_xmb_wp_list_read(std::string_view user_name) {
  FunctionCall call;
  call.function = "SXMI_XMB_WP_LIST_READ";
  call.exporting = {
      required_value(char_value("EXTERNAL_USER_NAME", blank_filled(user_name, kUserNameWidth))),
      char_value("INTERN_RFC_DEST", std::string(kRfcDestWidth, ' ')),
  };
  call.importing.push_back(integer_value("NUMBER_OF_ENTRIES"));
  call.tables.push_back(call_table("SRV_LIST_NUMBERS", "SRVLISTNUM",
                                   {{"HOSTADR", ValueType::kBytes, kHostAddressLength, false},
                                    {"SERVNO", ValueType::kBytes, kServerNumberLength, false}}));
  call.tables.push_back(wp_list_names());
  return call;
}

}  // namespace velotrix
