#include "binding/classic_connect_string.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {
namespace {

TEST(ClassicConnectString, ValuesWithABlankAreQuoted) {
  struct Case {
    const char* value;
    const char* word;
  };
  const Case cases[] = {
      {"secret", "PASSWD=secret"},
      {"", "PASSWD="},
      {"my secret", "PASSWD=\"my secret\""},
      {"trailing ", "PASSWD=\"trailing \""},
      {" ", "PASSWD=\" \""},
      {"a\"b", "PASSWD=a\"b"},
      {"tab\there", "PASSWD=tab\there"},
  };
  for (const Case& c : cases) {
    std::string text;
    append_connect_word("PASSWD", c.value, &text);
    EXPECT_EQ(text, c.word) << c.value;
    EXPECT_EQ(connect_word_length("PASSWD", c.value), 1 + text.size()) << c.value;
  }
}

TEST(ClassicConnectString, WordsAreSeparatedByOneBlank) {
  std::string text;
  append_connect_word("CLIENT", "100", &text);
  append_connect_word("USER", "MONITOR", &text);
  append_connect_word("PASSWD", "a b", &text);
  append_connect_word("DEST", "PRD", &text);
  EXPECT_EQ(text, "CLIENT=100 USER=MONITOR PASSWD=\"a b\" DEST=PRD");
}

}  // namespace
}  // namespace velotrix
