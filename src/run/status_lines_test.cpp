#include "run/status_lines.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

TEST(ShownParameters, CutAtTheMarkersAndNamedWhenEmpty) {
  struct ShownCase {
    const char* text;
    const char* shown;
  };
  const ShownCase cases[] = {
      {"", "(No Parameters)"},
      {"100 #1", "100 "},
      {"(Parameters #1", "(No Parameters)"},
      {"(No @", "(No Parameters)"},
      {"(No Params", "(No Params"},
      {"(Parameters", "(Parameters"},
      {"CLIENT=100 PERCENT", "CLIENT=100 PERCENT"},
      {"a@b#c", "a"},
      {"a#b@c", "a"},
      {"#", "(No Parameters)"},
      {"100%", "100%"},
      {"x $y", "x $y"},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(shown_parameters(c.text), c.shown) << c.text;
}

TEST(ShownGroupParameters, ColonsAsBlanksCutBeforeBlankAt) {
  EXPECT_EQ(shown_group_parameters("PROD Item=Used:Dialog @x"), "PROD Item=Used Dialog");
  EXPECT_EQ(shown_group_parameters("a@b"), "a@b");
  EXPECT_EQ(shown_group_parameters(""), "");
}

TEST(StatusLines, EndLine) {
  EXPECT_EQ(end_line("07:05:09"), "\n* 07:05:09 SAP Velotrix now processed...");
}

}  // namespace

}  // namespace velotrix
