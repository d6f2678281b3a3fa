// The sensor's parameters: the text the monitor passes after the profile
// name, and every keyword the sensor reads from it, parsed in one place.
// A multi-system run of a group parses the group's sensor text the same way.
#ifndef VELOTRIX_CONFIG_PARAMETERS_H_
#define VELOTRIX_CONFIG_PARAMETERS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "output/dialect.h"

namespace velotrix {

// The longest item a run reports.
inline constexpr std::size_t kItemLength = 90;

struct Parameters {
  std::string text;   // as typed
  std::string upper;  // with a-z in upper case; every keyword is found here

  bool percent = false;  // "PERCENT": usage in percent
  // "CLIENT=": counts of one client, the (up to) three characters after the
  // first "CLIENT="; none without it.
  std::optional<std::string> client_filter;
  // "ITEM=": a run of the listing profile, for the item after the first
  // "ITEM=" (see item_at); none without it.
  std::optional<std::string> item;
  // The channel number after "CH=": at most three characters, fewer before a
  // ",", read like atoi (0 when the text ends there). None without "CH=".
  std::optional<int> selected_channel;
  // The value after "DIALECT=", as typed, up to the next comma or blank.
  std::optional<std::string> dialect_value;
  Dialect dialect = Dialect::kExexml;  // the dialect that value names, else EXEXML
  // The value after "TIMEOUT=", as typed, up to the next comma or blank.
  std::optional<std::string> timeout_value;
  // The value after "RFCLIB=", as typed, up to the next comma or blank.
  std::optional<std::string> rfc_library_value;
  bool syslog = false;       // ",SYSLOG": diagnostic lines to Velotrix.Log
  bool clear_host = false;   // ",HOST=": the connection gets no host name
  bool clear_sysnr = false;  // ",NO=": the connection keeps the last system number
  bool verbose = false;      // a "#", "@", "$" or "%": status lines for a console
};

Parameters parse_parameters(std::string_view text);

// The item that starts at `start` of `text`: up to the first blank or comma
// or kItemLength characters, each colon a blank.
std::string item_at(std::string_view text, std::size_t start);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_PARAMETERS_H_
