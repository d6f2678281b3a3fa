#include "run/single_run.h"

#include <gtest/gtest.h>

namespace {

TEST(ParametersShown, CutAtTheMarkersAndNamedWhenEmpty) {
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
  for (const ShownCase& c : cases) EXPECT_EQ(parameters_shown(c.text), c.shown) << c.text;
}

}  // namespace
