#include "run/command_line.h"

#include <gtest/gtest.h>

namespace velotrix {
namespace {

TEST(TimeoutSeconds, OneToThreeDigitsOfOneTo900) {
  struct Case {
    const char* value;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {"1", 1},
      {"50", 50},
      {"900", 900},
      {"007", 7},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"901", std::nullopt},
      {"1000", std::nullopt},
      {"", std::nullopt},
      {"5s", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(timeout_seconds_of(c.value), c.seconds) << c.value;
}

TEST(CommandLine, StartLine) {
  EXPECT_EQ(start_line("07:05:09"), "* Velotrix SAP Vers 4.3 / 29.08.22 07:05:09");
}

}  // namespace
}  // namespace velotrix
