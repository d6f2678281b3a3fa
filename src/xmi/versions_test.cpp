#include "xmi/versions.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(XmbVersionOfRow, TakesTheFirstThreeCharactersOfAnXmbRowsVersion) {
  struct RowCase {
    const char* what;
    std::string row;  // interface (3) and version (10)
    const char* recorded;
  };
  const RowCase cases[] = {
      {"XMB 0.1", "XMB0.1       ", "0.1"},
      {"version cut to three", "XMB1.10      ", "1.1"},
      {"blank version", "XMB          ", "   "},
      {"other interface", "XBP2.0       ", "old"},
      {"XMB in the version text", "XAL  XMB 9.9 ", "  X"},
      {"XMB split by the blank is no match", "AXMB.5       ", "old"},
      {"lower-case interface", "xmb0.1       ", "old"},
      {"a row that ends after the interface", "XMB", ""},
      {"a row that ends early", "XAB", "old"},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(xmb_version_of_row(c.row, "old"), c.recorded) << c.what;
  }
}

}  // namespace

}  // namespace velotrix
