// The global profile "SAP Cartulan.Gbl" and the listing profile
// "Cartulan.Prf": which systems a multi-system run visits, its item and how
// each system is labelled.
#ifndef VELOTRIX_CONFIG_GLOBAL_PROFILE_H_
#define VELOTRIX_CONFIG_GLOBAL_PROFILE_H_

#include <string>
#include <string_view>

extern std::string server_listing;  // profile names, each followed by "#"
extern std::string item_ident;      // the channel reported for every system
extern char item_mode;              // '1' to '4'

// Reads the profile found at profile_path; ends the program on its faults.
// `second_argument` is argument 2 as typed (for error 1030).
void read_global_profile(std::string_view second_argument);

#endif  // VELOTRIX_CONFIG_GLOBAL_PROFILE_H_
