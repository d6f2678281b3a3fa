// The global profile "SAP Cartulan.Gbl" and the listing profile
// "Cartulan.Prf": which systems a multi-system run visits, its item and how
// each system is labelled.
#ifndef VELOTRIX_CONFIG_GLOBAL_PROFILE_H_
#define VELOTRIX_CONFIG_GLOBAL_PROFILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "config/parameters.h"
#include "config/sensor_dir.h"
#include "platform/status.h"

namespace velotrix {

// The channel name each listed system is reported under.
enum class ItemLabel {
  kProfile,      // the entry as listed (",Profile", the default)
  kAlias,        // the entry without its four-character extension (",Alias")
  kHost,         // the profile's host name (",Host")
  kDestination,  // the profile's destination (",Sid")
};

struct ServerGroup {
  std::string server_listing;  // profile names, each followed by "#"
  std::string item;            // the channel reported for every system
  ItemLabel label = ItemLabel::kProfile;
  // The group's own parameter text (colons as blanks), which replaces the
  // command line's for the run; none for the listing profile.
  std::optional<std::string> sensor_text;
};

// Reads the profile found at `location` afresh: the listing profile takes
// the item of the command line's "ITEM="; the global profile the group
// named by the first word of the command line's parameters.
// `second_argument` is argument 2 as typed (for error 1030). Fails with the
// message of errors 10x1, 1024, 1025, 1026, 1029 or 1030.
Status read_global_profile(const SensorLocation& location, const Parameters& command,
                           std::string_view second_argument, ServerGroup* group);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_GLOBAL_PROFILE_H_
