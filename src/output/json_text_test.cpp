#include "output/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(JsonText, WritesWindows1252AsUtf8AndEscapesWhatJsonRequires) {
  struct Case {
    const char* input;
    const char* json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain ASCII ~ <&>", "\"plain ASCII ~ <&>\""},
      {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
      {"\t\r\n", "\"\\u0009\\u000d\\u000a\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"Pr\xfc"
       "f",
       "\"Pr\xc3\xbc"
       "f\""},
      {"\x80\xa0\xff", "\"\xe2\x82\xac\xc2\xa0\xc3\xbf\""},
      // The five bytes the code page leaves undefined, as in the XML documents.
      {"\x81\x8d\x8f\x90\x9d", "\"?????\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(characters_of_windows_1252(c.input)), c.json)
        << "input: " << testing::PrintToString(c.input);
  }
  // A NUL byte inside the text is a character like the others.
  EXPECT_EQ(json_string(characters_of_windows_1252(std::string("a\0b", 3))), "\"a\\u0000b\"");
}

TEST(JsonText, KeepsUtf8CharactersAndMarksWhatIsNoCharacter) {
  struct Case {
    const char* input;
    const char* json;
  };
  const Case cases[] = {
      {"C:\\Sensor \xce\xa9\\", "\"C:\\\\Sensor \xce\xa9\\\\\""},
      {"\xe6\x97\xa5\xf0\x9f\x98\x80", "\"\xe6\x97\xa5\xf0\x9f\x98\x80\""},
      {"\xc2\x85", "\"\\u0085\""},       // a C1 control, escaped
      {"\xc3", "\"?\""},                 // a character cut short
      {"\xc0\xaf", "\"??\""},            // not the shortest form
      {"\xed\xa0\x80", "\"???\""},       // a surrogate half
      {"\xf4\x90\x80\x80", "\"????\""},  // beyond U+10FFFF
      {"\xff", "\"?\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(characters_of_utf8(c.input)), c.json)
        << "input: " << testing::PrintToString(c.input);
  }
}

TEST(JsonText, LimitCountsCharactersAndNeverCutsAnEscapeOrACharacter) {
  // Two-byte characters, escapes and a four-byte character each count one.
  const std::u32string text = characters_of_utf8("\xc3\xa4\"\x01\xf0\x9f\x98\x80z");
  EXPECT_EQ(json_string(text, 0), "\"\"");
  EXPECT_EQ(json_string(text, 1), "\"\xc3\xa4\"");
  EXPECT_EQ(json_string(text, 2), "\"\xc3\xa4\\\"\"");
  EXPECT_EQ(json_string(text, 3), "\"\xc3\xa4\\\"\\u0001\"");
  EXPECT_EQ(json_string(text, 4), "\"\xc3\xa4\\\"\\u0001\xf0\x9f\x98\x80\"");
  EXPECT_EQ(json_string(text, 5), json_string(text));
  EXPECT_EQ(json_string(text, 99), json_string(text));
}

TEST(JsonText, Utf8OfCharactersIsTheTextsUtf8Form) {
  EXPECT_EQ(utf8_of_characters(characters_of_windows_1252("K\xfchl \x80")),
            "K\xc3\xbchl \xe2\x82\xac");
  EXPECT_EQ(utf8_of_characters(characters_of_utf8("\xf0\x9f\x98\x80")), "\xf0\x9f\x98\x80");
}

}  // namespace

}  // namespace velotrix
