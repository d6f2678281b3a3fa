#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(Clock, LocalDateTime) {
  const std::string now = local_date_time();
  const std::string shape = "dddd-dd-dd dd:dd:dd";
  ASSERT_EQ(now.size(), shape.size()) << now;
  for (std::size_t index = 0; index < shape.size(); ++index) {
    if (shape[index] == 'd') {
      EXPECT_TRUE(now[index] >= '0' && now[index] <= '9') << now;
    } else {
      EXPECT_EQ(now[index], shape[index]) << now;
    }
  }
}

}  // namespace

}  // namespace velotrix
