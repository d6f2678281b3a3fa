#include "run/argument_split.h"

#include <gtest/gtest.h>

namespace velotrix {
namespace {

using Arguments = std::vector<std::string>;

TEST(SplitArguments, BlanksQuotesAndBackslashesAsTheCRuntimeSplits) {
  struct Case {
    std::string_view text;
    Arguments arguments;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t  ", {}},
      {"PRD", {"PRD"}},
      {"PRD PERCENT", {"PRD", "PERCENT"}},
      {"  PRD \t PERCENT  ", {"PRD", "PERCENT"}},
      {"PRD\tPERCENT,CLIENT=100", {"PRD", "PERCENT,CLIENT=100"}},
      // Quotes group and are removed; a quoted part may sit inside a word.
      {"PRD \"PERCENT #\"", {"PRD", "PERCENT #"}},
      {"\"a b c\" d e", {"a b c", "d", "e"}},
      {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
      {"PRD \"tab\tkept\"", {"PRD", "tab\tkept"}},
      // An empty quoted part is an empty argument.
      {"PRD \"\" X", {"PRD", "", "X"}},
      {"\"\"", {""}},
      // Backslashes before a quote: 2n give n and a delimiter, 2n + 1 give n
      // and a literal quote.
      {"\"ab\\\"c\" \"\\\\\" d", {"ab\"c", "\\", "d"}},
      {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
      {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
      {"\\\"", {"\""}},
      // Backslashes elsewhere are literal, also at the end and in paths.
      {"C:\\Sensors\\PRD \\", {"C:\\Sensors\\PRD", "\\"}},
      {"\"C:\\Program Files\\\\\" x", {"C:\\Program Files\\", "x"}},
      // Two quotes inside a quoted part: one literal quote, still quoted.
      {"a\"b\"\" c d", {"ab\" c d"}},
      {"\"\"\"\"", {"\""}},
      // Outside a quoted part two quotes open and close an empty part.
      {"a\"\"b", {"ab"}},
      // A quote left open closes at the end.
      {"PRD \"PERCENT #", {"PRD", "PERCENT #"}},
      // Only blanks and tabs separate; other characters are kept.
      {"a\nb", {"a\nb"}},
      {"a\rb\vc", {"a\rb\vc"}},
      {"\xC4\xD6 \xFC", {"\xC4\xD6", "\xFC"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_arguments(c.text), c.arguments) << '[' << c.text << ']';
  }
}

TEST(InputArguments, LineEndNulAndLimit) {
  struct Case {
    std::string input;
    bool too_long;
    Arguments arguments;
  };
  const std::string longest(kLongestInputParameters - 4, 'x');
  const Case cases[] = {
      {"", false, {}},
      {"\n", false, {}},
      {"\r\n", false, {}},
      {" \t \r\n", false, {}},
      {"PRD PERCENT\n", false, {"PRD", "PERCENT"}},
      {"PRD PERCENT\r\n", false, {"PRD", "PERCENT"}},
      {"PRD \"PERCENT #\"\r\n", false, {"PRD", "PERCENT #"}},
      // One line end only: a second one is part of the last argument.
      {"PRD\n\n", false, {"PRD\n"}},
      // A quoted line end is no trailing line end: it stays.
      {"PRD \"x\n\"", false, {"PRD", "x\n"}},
      // The text ends at a NUL byte, as a command line would.
      {std::string("PRD\0 PERCENT", 12), false, {"PRD"}},
      {std::string("\0PRD", 4), false, {}},
      // At most 4096 bytes, the line end included.
      {"PRD " + longest, false, {"PRD", longest}},
      {"PRD " + longest + "\n", true, {}},
      {std::string(kLongestInputParameters, ' '), false, {}},
      {std::string(kLongestInputParameters + 1, ' '), true, {}},
      {"PRD " + std::string(100000, 'x'), true, {}},
  };
  for (const Case& c : cases) {
    const InputArguments read = input_arguments(c.input);
    EXPECT_EQ(read.too_long, c.too_long) << '[' << c.input.substr(0, 40) << ']';
    EXPECT_EQ(read.arguments, c.arguments) << '[' << c.input.substr(0, 40) << ']';
  }
}

}  // namespace
}  // namespace velotrix
