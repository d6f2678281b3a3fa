#include "config/system_profile.h"

SystemProfile system_profile;

bool read_system_profile(InputFile*, std::string_view, ProfileRun) { return true; }
