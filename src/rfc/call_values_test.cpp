#include "rfc/call_values.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

TEST(BlankFilled, FillsOrCutsToTheWidth) {
  EXPECT_EQ(blank_filled("AC", 16), "AC              ");
  EXPECT_EQ(blank_filled("ACME CORPORATION LTD", 16), "ACME CORPORATION");
  EXPECT_EQ(blank_filled("", 3), "   ");
  EXPECT_EQ(blank_filled("0.1", 10), "0.1       ");
  EXPECT_EQ(blank_filled("XMB", 3), "XMB");
}

TEST(BlankPadded, FillsButNeverCuts) {
  EXPECT_EQ(blank_padded("DDIC", 12), "DDIC        ");
  EXPECT_EQ(blank_padded("Secret12345", 10), "Secret12345");
  EXPECT_EQ(blank_padded("", 10), "          ");
}

TEST(CharParameter, SendsTheWholeBuffer) {
  std::string buffer = "XMB";
  const RfcParameter p = char_parameter("INTERFACE", &buffer);
  EXPECT_STREQ(p.name, "INTERFACE");
  EXPECT_EQ(p.name_length, 9u);
  EXPECT_EQ(p.type, kRfcTypeChar);
  EXPECT_EQ(p.value_length, 3u);
  EXPECT_EQ(p.value, buffer.data());
}

}  // namespace

}  // namespace velotrix
