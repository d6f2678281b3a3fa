// Fuzz target: the global profile "SAP Cartulan.Gbl" and the listing profile
// "Cartulan.Prf" on any content, with any parameter text. The reader either
// fails with an error message or returns a non-empty server listing, an item
// of at most 90 characters without colons, and for a group its parameter
// text.
//
// Input: one byte choosing the profile (even: global, odd: listing), the
// parameter text up to the first LF, then the profile's content.
#include "config/global_profile.h"
#include "fuzz/fuzz_support.h"

using namespace velotrix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool listing = (data[0] & 1) != 0;
  std::string_view rest = as_text(data + 1, size - 1);
  const std::string_view parameters = take_until(rest, '\n');

  SensorLocation location;
  location.profile_name = std::string(listing ? kListingProfile : kGlobalProfile);
  write_scratch_file(location.profile_name, rest);
  location.sensor_dir = scratch_dir() + "/";
  location.profile_path = location.sensor_dir + location.profile_name;

  ServerGroup group;
  const Status read = read_global_profile(location, parse_parameters(parameters), "GROUP", &group);
  if (!read.ok()) {
    if (!read.message().starts_with("Error 10")) rule_broken("a fault without its error number");
    return 0;
  }
  if (group.server_listing.empty()) rule_broken("an empty server listing returned");
  if (group.item.empty()) rule_broken("an empty item returned");
  if (group.item.size() > kItemLength) rule_broken("an item longer than 90 characters", group.item);
  if (group.item.find(':') != std::string::npos) rule_broken("a colon left in the item");
  if (listing == group.sensor_text.has_value()) rule_broken("a group text for the wrong profile");
  if (group.sensor_text && group.sensor_text->find(':') != std::string::npos) {
    rule_broken("a colon left in the group's parameters");
  }
  return 0;
}
