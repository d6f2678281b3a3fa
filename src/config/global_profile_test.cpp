#include "config/global_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/sensor_dir.h"
#include "platform/file.h"

namespace {

// The standard output of `read_global_profile` in a child that must end
// with exit status 2.
std::string error_output_of_reading(const std::string& name, const std::string& path) {
  const std::string output = testing::TempDir() + "global_profile_output.txt";
  remove_file(output);
  EXPECT_EXIT(
      {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::_Exit(99);
        profile_name = name;
        profile_path = path;
        read_global_profile("PROD");
      },
      testing::ExitedWithCode(2), "");
  std::string content;
  read_file(output, &content);
  return content;
}

// Discovery found the file, but it no longer opens when it is read.
TEST(ReadGlobalProfileDeathTest, ProfileThatNoLongerOpens) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  const std::string gone = testing::TempDir() + "no-such-dir/profile";
  EXPECT_EQ(error_output_of_reading("SAP Cartulan.Gbl", gone),
            "<Prtg>\n<Error>1</Error>\n"
            "<Text>Error 10x1: ProFile SAP Cartulan.Gbl is missing...</Text>\n</Prtg>\n");
  EXPECT_EQ(error_output_of_reading("Cartulan.Prf", gone),
            "<Prtg>\n<Error>1</Error>\n"
            "<Text>Error 1024: ProFile Cartulan.Prf is missing...</Text>\n</Prtg>\n");
}

}  // namespace
