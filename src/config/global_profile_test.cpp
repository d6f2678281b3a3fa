#include "config/global_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

// Discovery found the file, but it no longer opens when it is read.
TEST(ReadGlobalProfile, ProfileThatNoLongerOpens) {
  const std::string gone = testing::TempDir() + "no-such-dir/profile";
  struct Case {
    std::string_view name;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {kGlobalProfile, ErrorCode::kGlobalProfileMissing,
       "Error 10x1: ProFile SAP Cartulan.Gbl is missing..."},
      {kListingProfile, ErrorCode::kListingProfileMissing,
       "Error 1024: ProFile Cartulan.Prf is missing..."},
  };
  for (const Case& c : cases) {
    SensorLocation location;
    location.profile_name = std::string(c.name);
    location.profile_path = gone;
    ServerGroup group;
    const Status read =
        read_global_profile(location, parse_parameters("PROD ITEM=Used:Dialog"), "PROD", &group);
    EXPECT_EQ(read.code(), c.code);
    EXPECT_EQ(read.message(), c.message);
  }
}

}  // namespace

}  // namespace velotrix
