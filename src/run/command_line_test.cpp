#include "run/command_line.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(CommandLine, ClientFilterTakesThreeCharacters) {
  EXPECT_EQ(client_filter_of("CLIENT=100 PERCENT"), "100");
  EXPECT_EQ(client_filter_of("CLIENT=1,PERCENT"), "1,P");
  EXPECT_EQ(client_filter_of("X CLIENT=10"), "10");
  EXPECT_EQ(client_filter_of("CLIENT="), "");
  EXPECT_EQ(client_filter_of("PERCENT"), "");
  EXPECT_EQ(client_filter_of("CLIENT=200,CLIENT=100"), "200");
}

TEST(CommandLine, ItemKeepsCaseTurnsColonsIntoBlanksAndStopsAtSeparators) {
  struct Case {
    const char* text;
    const char* item;
  };
  const Case cases[] = {
      {"ITEM=Usage:Dialog,CLIENT=100", "Usage Dialog"},
      {"item=used:batch", "used batch"},
      {"ITEM=Used:Dialog #1", "Used Dialog"},
      {"xITEM=A", "A"},
      {"ITEM=", ""},
      {"PERCENT", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item_of(c.text, upper_ascii(c.text)), c.item) << c.text;
  }
  const std::string long_item = "ITEM=" + std::string(100, 'a');
  EXPECT_EQ(item_of(long_item, upper_ascii(long_item)), std::string(90, 'a'));
}

TEST(CommandLine, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upper_ascii("client=100 percent \xe4#"), "CLIENT=100 PERCENT \xe4#");
}

TEST(CommandLine, StartLine) {
  EXPECT_EQ(start_line("07:05:09"), "* Velotrix SAP Vers 4.3 / 29.08.22 07:05:09");
}

}  // namespace
