#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace velotrix {
namespace {

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

void write_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("half a SapRfc.ini", file);
  std::fclose(file);
}

// The run ends at its deadline, or at a fault, while it writes a file in
// passing: the file does not stay behind.
TEST(PassingFileDeathTest, TheDeadlineAndAFaultRemoveIt) {
  const std::string path = "passing_file_" + std::to_string(getpid()) + ".tmp";
  EXPECT_EXIT(
      {
        write_file(path);
        set_passing_file(path);
        set_deadline_output("", ExitStatus::kError);
        arm_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        for (;;) pause();
      },
      testing::ExitedWithCode(2), "");
  EXPECT_FALSE(exists(path));

  EXPECT_EXIT(
      {
        write_file(path);
        set_passing_file(path);
        set_fault_output("", ExitStatus::kError);
        arm_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(60));
        raise(SIGSEGV);
      },
      testing::ExitedWithCode(2), "");
  EXPECT_FALSE(exists(path));

  // Once the replacement is over, the file is the run's no more.
  EXPECT_EXIT(
      {
        write_file(path);
        set_passing_file(path);
        set_passing_file("");
        set_deadline_output("", ExitStatus::kError);
        arm_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        for (;;) pause();
      },
      testing::ExitedWithCode(2), "");
  EXPECT_TRUE(exists(path));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace velotrix
