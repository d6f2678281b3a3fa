#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/working_directory.h"

namespace velotrix {
namespace {

// Returns to the test's own working directory when it goes out of scope.
class WorkingDirectoryKept {
 public:
  WorkingDirectoryKept() : kept_(std::filesystem::current_path()) {}
  ~WorkingDirectoryKept() { std::filesystem::current_path(kept_); }

 private:
  std::filesystem::path kept_;
};

// A directory of its own below the test's temporary directory, made afresh.
std::string fresh_directory(const std::string& name, mode_t mode) {
  const std::string directory = testing::TempDir() + name + "/";
  std::filesystem::remove_all(directory);
  EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
  EXPECT_EQ(chmod(directory.c_str(), mode), 0);
  return directory;
}

TEST(WorkingDirectory, EnteredAndWritable) {
  const WorkingDirectoryKept kept;
  const std::string directory = fresh_directory("velotrix-wd-writable", 0700);
  ASSERT_TRUE(enter_directory(directory));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(directory));
  EXPECT_TRUE(working_directory_writable());
}

TEST(WorkingDirectory, AMissingOrEmptyDirectoryIsNotEntered) {
  const WorkingDirectoryKept kept;
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_FALSE(enter_directory(testing::TempDir() + "velotrix-wd-missing/"));
  EXPECT_FALSE(enter_directory(""));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(WorkingDirectory, AReadOnlyDirectoryIsNotWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  const WorkingDirectoryKept kept;
  const std::string directory = fresh_directory("velotrix-wd-read-only", 0500);
  ASSERT_TRUE(enter_directory(directory));
  EXPECT_FALSE(working_directory_writable());
  chmod(directory.c_str(), 0700);
}

}  // namespace
}  // namespace velotrix
