// Turning the first argument into a profile file name and a run mode, and
// finding the directory of the sensor's profiles (the monitor's ExeXml
// directory for the dialect EXEXML).
#ifndef VELOTRIX_CONFIG_SENSOR_DIR_H_
#define VELOTRIX_CONFIG_SENSOR_DIR_H_

#include <string>
#include <string_view>

#include "platform/file.h"

extern std::string profile_name;  // file name without directory, extension included
extern std::string argument_dir;  // the directory part of the argument
extern std::string sensor_dir;    // prefix of every profile path; ends in "\" when not empty
extern std::string profile_path;  // sensor_dir + profile_name
extern bool global_mode;          // a multi-system run
extern InputFile profile_file;    // the profile found, open for its reader

// Sets profile_name, argument_dir and global_mode from the first argument.
void resolve_profile_name(std::string_view argument, bool item_present);

// The dialect EXEXML: searches the monitor's sensor directory for
// profile_name (path file, working directory, standard directories), sets
// sensor_dir and profile_path and opens the profile; ends the program on its
// faults (1002, invalid placement).
void find_sensor_dir();

// Locates and opens the profile (by the dialect), ends the program on its
// faults (1002, invalid placement), then loads the password key of
// Velotrix.Key in sensor_dir (1009).
void locate_profile();

#endif  // VELOTRIX_CONFIG_SENSOR_DIR_H_
