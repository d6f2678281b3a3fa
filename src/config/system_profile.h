// The system profile: one SAP system's connection data, read and validated.
#ifndef VELOTRIX_CONFIG_SYSTEM_PROFILE_H_
#define VELOTRIX_CONFIG_SYSTEM_PROFILE_H_

#include <string>
#include <string_view>

#include "platform/file.h"

struct SystemProfile {
  std::string extcompany;
  std::string extproduct;
  std::string destination;
  std::string client;
  std::string user;
  std::string password;
  std::string language;
  std::string mode;
  std::string hostname;
  std::string sysnr;
  std::string gwhost;
  std::string gwservice;
};

extern SystemProfile system_profile;

enum class ProfileRun { kSingleSystem, kMultiSystem };

// Empties system_profile and reads it from the open file. A single-system
// run returns only with a valid profile (faults end the program); a
// multi-system run returns true when the profile is faulty. The caller
// closes the file.
bool read_system_profile(InputFile* file, std::string_view name, ProfileRun run);

#endif  // VELOTRIX_CONFIG_SYSTEM_PROFILE_H_
