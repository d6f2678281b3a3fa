#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"

namespace velotrix {
namespace {

TEST(Environment, SetVariableIsWhatGetenvReads) {
  ASSERT_TRUE(set_environment_variable("VELOTRIX_ENV_TEST", "/a b/c.ini"));
  EXPECT_STREQ(getenv("VELOTRIX_ENV_TEST"), "/a b/c.ini");
  ASSERT_TRUE(set_environment_variable("VELOTRIX_ENV_TEST", "second"));
  EXPECT_STREQ(getenv("VELOTRIX_ENV_TEST"), "second");
  unsetenv("VELOTRIX_ENV_TEST");
}

// A working directory deeper than the first buffer, and the root itself.
TEST(Environment, WorkingDirectoryFileIsTheFullPath) {
  char start[4096];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  char base_template[] = "/tmp/velotrix-env-XXXXXX";
  ASSERT_NE(mkdtemp(base_template), nullptr);
  std::string deep = base_template;
  for (int i = 0; i < 12; ++i) {
    deep += "/directory-with-a-long-name-" + std::to_string(i);
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  std::string path;
  EXPECT_TRUE(working_directory_file("SapRfc.ini", &path));
  EXPECT_EQ(path, deep + "/SapRfc.ini");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_TRUE(working_directory_file("SapRfc.ini", &path));
  EXPECT_EQ(path, "/SapRfc.ini");
  // A file of the run's private directory is named by its full path already.
  ASSERT_EQ(chdir(deep.c_str()), 0);
  EXPECT_TRUE(working_directory_file("/tmp/velotrix-65534/1a2b3c4d/SapRfc.ini.4242", &path));
  EXPECT_EQ(path, "/tmp/velotrix-65534/1a2b3c4d/SapRfc.ini.4242");
  ASSERT_EQ(chdir(start), 0);
  for (std::string d = deep; d.size() > std::string(base_template).size();
       d = d.substr(0, d.rfind('/'))) {
    rmdir(d.c_str());
  }
  rmdir(base_template);
}

}  // namespace
}  // namespace velotrix
