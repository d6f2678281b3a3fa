// The functions the NetWeaver binding resolves, against the stand-ins' list
// of exported names: each one is exported, with the argument bytes of its
// decorated name on i686.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "binding/netweaver_api.h"

namespace {

// The "[nw]" section of the list: name -> argument bytes.
std::map<std::string, unsigned> netweaver_exports() {
  std::map<std::string, unsigned> exports;
  std::ifstream file(EXPORTED_NAMES_FILE);
  std::string line;
  std::string section;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t blank = line.find(' ');
    if (section != "nw" || blank == std::string::npos) continue;
    exports[line.substr(0, blank)] = static_cast<unsigned>(std::stoul(line.substr(blank + 1)));
  }
  return exports;
}

TEST(NetWeaverNames, EveryResolvedFunctionIsExportedWithItsArgumentBytes) {
  const std::map<std::string, unsigned> exports = netweaver_exports();
  ASSERT_FALSE(exports.empty());
  for (const NwFunctionName& function : kNetWeaverFunctions) {
    const auto found = exports.find(function.name);
    ASSERT_NE(found, exports.end()) << function.name;
    EXPECT_EQ(found->second, function.argument_bytes) << function.name;
  }
}

}  // namespace
