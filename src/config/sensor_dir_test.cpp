#include "config/sensor_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(ResolveProfileName, ExtensionDirectoryAndGlobalSelection) {
  struct Case {
    const char* argument;
    bool item;
    const char* name;
    const char* dir;
    bool global;
  };
  const Case cases[] = {
      {"PRD", false, "PRD.P00", "", false},
      {"PRD.P01", false, "PRD.P01", "", false},
      {"PRD.X", false, "PRD.X.P00", "", false},
      {"ab", false, "ab.P00", "", false},
      {"", false, ".P00", "", false},
      {".P0", false, ".P0.P00", "", false},
      {"C:\\Sensors\\PRD", false, "PRD.P00", "C:\\Sensors\\", false},
      {"a\\b\\PRD.P02", false, "PRD.P02", "a\\b\\", false},
      {"\\PRD", false, "\\PRD.P00", "", false},  // a backslash only as the first character
      {"x/PRD", false, "PRD.P00", "x/", false},
      {"../../../../Users/Public/EVIL", false, "EVIL.P00", "../../../../Users/Public/", false},
      {"a\\b/c\\PRD", false, "PRD.P00", "a\\b/c\\", false},
      {"/PRD", false, "/PRD.P00", "", false},
      {"D:/Sensors/global", false, "SAP Cartulan.Gbl", "D:/Sensors/", true},
      {"GLOBAL", false, "SAP Cartulan.Gbl", "", true},
      {"global", false, "SAP Cartulan.Gbl", "", true},
      {"Global.p00", false, "SAP Cartulan.Gbl", "", true},
      {"C:\\Sensors\\Global.p00", false, "SAP Cartulan.Gbl", "C:\\Sensors\\", true},
      {"GLOBAL.P01", false, "GLOBAL.P01", "", false},
      {"GLOBALX", false, "GLOBALX.P00", "", false},
      {"C:\\Sensors\\PRD", true, "Cartulan.Prf", "", true},
      {"GLOBAL", true, "Cartulan.Prf", "", true},
  };
  for (const Case& c : cases) {
    const ProfileName resolved = resolve_profile_name(c.argument, c.item);
    EXPECT_EQ(resolved.name, c.name) << c.argument;
    EXPECT_EQ(resolved.argument_dir, c.dir) << c.argument;
    EXPECT_EQ(resolved.global, c.global) << c.argument;
  }
}

}  // namespace

}  // namespace velotrix
