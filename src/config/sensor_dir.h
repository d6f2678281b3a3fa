// Turning the first argument into a profile file name and a run mode, and
// finding the directory of the sensor's profiles (the monitor's ExeXml
// directory for the dialect EXEXML), with the password key kept there.
#ifndef VELOTRIX_CONFIG_SENSOR_DIR_H_
#define VELOTRIX_CONFIG_SENSOR_DIR_H_

#include <string>
#include <string_view>

#include "config/scramble.h"
#include "output/dialect.h"
#include "platform/file.h"
#include "platform/status.h"

namespace velotrix {

inline constexpr std::string_view kGlobalProfile = "SAP Cartulan.Gbl";
inline constexpr std::string_view kListingProfile = "Cartulan.Prf";

// The profile the first argument names.
struct ProfileName {
  std::string name;          // file name without directory, extension included
  std::string argument_dir;  // the directory part of the argument
  bool global = false;       // a multi-system run
};

ProfileName resolve_profile_name(std::string_view argument, bool item_given);

// Where the profile was found, open for its reader, and the key its
// passwords are unscrambled with.
struct SensorLocation {
  std::string profile_name;
  std::string sensor_dir;    // prefix of every profile path; ends in "\" when not empty
  std::string profile_path;  // sensor_dir + profile_name
  InputFile profile;
  PasswordKey password_key = kDefaultPasswordKey;
};

// Locates and opens the profile: the dialect EXEXML searches the monitor's
// sensor directory (path file, working directory, standard directories) and
// tests its placement; the other dialects take the argument's directory.
// Then reads the password key of Velotrix.Key in the sensor directory.
// Fails with the message of error 1002, "Sorry, invalid Path-Usage..." or
// error 1009.
Status locate_profile(const ProfileName& name, Dialect dialect, SensorLocation* location);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_SENSOR_DIR_H_
