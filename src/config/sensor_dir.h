// Turning the first argument into a profile file name and a run mode, and
// finding the directory of the sensor's profiles (the monitor's ExeXml
// directory for the dialect EXEXML, the program's own directory for a start
// that read its parameters from standard input), with the password key kept
// there.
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

// Where the profiles are looked for.
enum class ProfilePlace {
  kByDialect,         // the dialect's place (a start with arguments)
  kWorkingDirectory,  // the program's own directory, entered as the working directory
};

// Locates and opens the profile. By dialect: EXEXML searches the monitor's
// sensor directory (path file, working directory, standard directories) and
// tests its placement; the other dialects take the argument's directory.
// In the working directory, which enter_program_directory() made the
// program's own: the profile's name alone, whatever directory or drive the
// argument names, with no path file and no placement test, since whoever
// can write there can replace the program itself. Then reads the password
// key of Velotrix.Key in the sensor directory. Fails with the message of
// error 1002, "Sorry, invalid Path-Usage..." or error 1009.
Status locate_profile(const ProfileName& name, Dialect dialect, SensorLocation* location,
                      ProfilePlace place = ProfilePlace::kByDialect);

// Makes the directory of the program's own file (the real file behind a
// link, as for the RFC library) the working directory, so that the
// profiles are read there and the RFC library's trace, the destination file
// and the diagnostic log are written there; `work_directory` is then empty.
// When the run cannot create files in it, they are written in the run's
// private directory instead (platform/private_directory.h), which
// `work_directory` names, ending in '/'. Fails with error 1031 when the
// directory cannot be entered, and with error 1032 when the run cannot
// create files in it and has no private directory to use (on POSIX systems
// followed by " - " and why it cannot be used); both name the directory.
Status enter_program_directory(std::string* work_directory);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_SENSOR_DIR_H_
