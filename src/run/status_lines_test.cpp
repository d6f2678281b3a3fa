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

// The label as wide as those of the other status lines.
TEST(StatusLines, WorkDirectoryLine) {
  EXPECT_EQ(work_directory_line("/tmp/velotrix-65534/1a2b3c4d/"),
            "* Work-Directory...: /tmp/velotrix-65534/1a2b3c4d/");
  EXPECT_EQ(work_directory_line("x").find(':'), std::string("* RFC-Library......: x").find(':'));
}

TEST(StatusLines, EndLine) {
  EXPECT_EQ(end_line("07:05:09"), "\n* 07:05:09 SAP Velotrix now processed...");
}

}  // namespace

}  // namespace velotrix
