#include "config/sensor_dir.h"

#include "run/command_line.h"

std::string profile_name;
std::string argument_dir;
std::string sensor_dir;
std::string profile_path;
bool global_mode = false;
InputFile profile_file;

// Provisional: replaced by the profile discovery.
void resolve_profile_name(std::string_view argument, bool) { profile_name = std::string(argument); }

void locate_profile() { exit_with_error("Profile discovery is not built yet"); }
