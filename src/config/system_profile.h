// The system profile: one SAP system's connection data, read and validated.
#ifndef VELOTRIX_CONFIG_SYSTEM_PROFILE_H_
#define VELOTRIX_CONFIG_SYSTEM_PROFILE_H_

#include <string>
#include <string_view>

#include "config/scramble.h"
#include "platform/file.h"
#include "platform/status.h"

namespace velotrix {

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

enum class ProfileRun { kSingleSystem, kMultiSystem };

// A profile as read, and its first fault: an undecodable password, or else
// the first failed test of the complete profile. A single-system run ends
// with the fault's error document; a multi-system run counts the system as
// failed but still opens its connection with what was read.
struct ProfileRead {
  SystemProfile profile;
  Status fault = Status::Ok();
};

// Reads the profile `name` from the open file, the password unscrambled with
// `key`. A listed system of a multi-system run is read in longer pieces and
// not held to a product name.
ProfileRead read_system_profile(InputFile* file, std::string_view name, ProfileRun run,
                                const PasswordKey& key);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_SYSTEM_PROFILE_H_
