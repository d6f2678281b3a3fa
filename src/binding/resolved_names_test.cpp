// The names each binding resolves are names the stand-in of its kind
// exports: the list the stand-ins' build and export-table tests use.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include "binding/classic_api.h"

namespace {

// The sections of the stand-ins' list of exported names: "[kind]" lines,
// then one "Name bytes" line per function; '#' starts a comment.
std::map<std::string, std::set<std::string>> exported_names() {
  std::map<std::string, std::set<std::string>> sections;
  std::ifstream file(EXPORTED_NAMES_FILE);
  std::string line;
  std::string section;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    sections[section].insert(line.substr(0, line.find(' ')));
  }
  return sections;
}

TEST(ResolvedNames, ClassicBindingResolvesOnlyExportedNames) {
  const auto sections = exported_names();
  ASSERT_EQ(sections.count("classic"), 1u);
  const std::set<std::string>& exported = sections.at("classic");
  for (const char* name : classic::kFunctionNames) EXPECT_EQ(exported.count(name), 1u) << name;
}

}  // namespace
