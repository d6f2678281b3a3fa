// The functions each binding resolves, against the stand-ins' list of
// exported names: each one is exported by the stand-in of its kind, and a
// NetWeaver function with the argument bytes of its decorated name on i686.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "binding/classic_api.h"
#include "binding/netweaver_api.h"

namespace velotrix {

namespace {

// One section of the list ("[classic]", "[nw]"): name -> argument bytes.
// The list has one "Name bytes" line per function; '#' starts a comment.
std::map<std::string, unsigned> exported(const std::string& kind) {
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
    if (section != kind || blank == std::string::npos) continue;
    exports[line.substr(0, blank)] = static_cast<unsigned>(std::stoul(line.substr(blank + 1)));
  }
  return exports;
}

TEST(ResolvedNames, ClassicBindingResolvesOnlyExportedNames) {
  const std::map<std::string, unsigned> exports = exported("classic");
  ASSERT_FALSE(exports.empty());
  for (const char* name : classic::kFunctionNames) EXPECT_EQ(exports.count(name), 1u) << name;
}

TEST(ResolvedNames, NetWeaverBindingResolvesExportedNamesWithTheirArgumentBytes) {
  const std::map<std::string, unsigned> exports = exported("nw");
  ASSERT_FALSE(exports.empty());
  for (const NwFunctionName& function : kNetWeaverFunctions) {
    const auto found = exports.find(function.name);
    ASSERT_NE(found, exports.end()) << function.name;
    EXPECT_EQ(found->second, function.argument_bytes) << function.name;
  }
}

}  // namespace

}  // namespace velotrix
