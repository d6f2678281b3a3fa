// Fuzz target: the global profile "SAP Cartulan.Gbl" and the listing profile
// "Cartulan.Prf" on any content, with any parameter text. The reader either
// ends the run with an error document (status 2) or returns a non-empty
// server listing, an item of at most 90 characters and an item mode of 1 to 4,
// with every file it opened closed again.
//
// Input: one byte choosing the profile (even: global, odd: listing), the
// parameter text up to the first LF, then the profile's content.
#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "fuzz/fuzz_support.h"
#include "run/command_line.h"

namespace {

constexpr std::string_view kGlobalProfile = "SAP Cartulan.Gbl";
constexpr std::string_view kListingProfile = "Cartulan.Prf";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool listing = (data[0] & 1) != 0;
  std::string_view rest = as_text(data + 1, size - 1);
  const std::string_view parameters = take_until(rest, '\n');

  profile_name = std::string(listing ? kListingProfile : kGlobalProfile);
  write_scratch_file(profile_name, rest);
  sensor_dir = scratch_dir() + "/";
  profile_path = sensor_dir + profile_name;
  param_text = std::string(parameters);
  param_upper = upper_ascii(param_text);
  item_ident = listing ? item_of(param_text, param_upper) : std::string();
  if (!open_input(profile_path, &profile_file)) rule_broken("open the profile");

  const int end = run_to_end([] { read_global_profile("GROUP"); });
  if (profile_file.handle != nullptr) rule_broken("the located profile left open");
  if (end != kReturned) {
    if (end != 2) rule_broken("a profile fault ended with a status other than 2");
    return 0;
  }
  if (server_listing.empty()) rule_broken("an empty server listing returned");
  if (item_ident.empty()) rule_broken("an empty item returned");
  if (item_ident.size() > 90) rule_broken("an item longer than 90 characters", item_ident);
  if (item_ident.find(':') != std::string::npos) rule_broken("a colon left in the item");
  if (item_mode < '1' || item_mode > '4') rule_broken("an item mode outside 1 to 4");
  return 0;
}
