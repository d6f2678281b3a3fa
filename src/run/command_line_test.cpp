#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velotrix {
namespace {

TEST(TimeoutSeconds, OneToThreeDigitsOfOneTo900) {
  struct Case {
    const char* value;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {"1", 1},
      {"50", 50},
      {"900", 900},
      {"007", 7},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"901", std::nullopt},
      {"1000", std::nullopt},
      {"", std::nullopt},
      {"5s", std::nullopt},
      {"-5", std::nullopt},
      {" 5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(timeout_seconds_of(c.value), c.seconds) << c.value;
}

TEST(CommandLine, TheDialectOfEveryErrorAndOfARunWithoutDialect) {
  struct Case {
    std::vector<std::string> arguments;  // after argument 0
    Dialect default_dialect;
    ErrorCode error;
    Dialect dialect;
  };
  const Case cases[] = {
      // No profile name: error 1001 in the default dialect.
      {{}, Dialect::kExexml, ErrorCode::kProfileNameMissing, Dialect::kExexml},
      {{}, Dialect::kScriptV2, ErrorCode::kProfileNameMissing, Dialect::kScriptV2},
      // A dialect that names none: error 1008 in the default dialect.
      {{"PRD", "DIALECT=Fancy"},
       Dialect::kScriptV2,
       ErrorCode::kInvalidDialect,
       Dialect::kScriptV2},
      {{"PRD", "DIALECT=Fancy"}, Dialect::kExexml, ErrorCode::kInvalidDialect, Dialect::kExexml},
      // Once the parameters are read, the dialect they name.
      {{"PRD", "TIMEOUT=0,DIALECT=EXEXML"},
       Dialect::kScriptV2,
       ErrorCode::kInvalidTimeout,
       Dialect::kExexml},
      {{"PRD", "DIALECT=EXEXML"}, Dialect::kScriptV2, ErrorCode::kOk, Dialect::kExexml},
      {{"PRD", "DIALECT=ScriptV2"}, Dialect::kExexml, ErrorCode::kOk, Dialect::kScriptV2},
      {{"PRD"}, Dialect::kScriptV2, ErrorCode::kOk, Dialect::kScriptV2},
      // The word alone is the profile's name, not a keyword.
      {{"DIALECT=EXEXML"}, Dialect::kScriptV2, ErrorCode::kOk, Dialect::kScriptV2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"velotrix"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    CommandLine command_line;
    const Status parsed = parse_command_line(static_cast<int>(arguments.size()), argv.data(),
                                             &command_line, c.default_dialect);
    const std::string shown = arguments.size() > 1 ? arguments.back() : "(none)";
    EXPECT_EQ(parsed.code(), c.error) << shown;
    EXPECT_EQ(command_line.parameters.dialect, c.dialect) << shown;
  }
}

TEST(CommandLine, StartLine) {
  EXPECT_EQ(start_line("07:05:09"), "* Velotrix SAP Vers 4.3 / 29.08.22 07:05:09");
}

}  // namespace
}  // namespace velotrix
