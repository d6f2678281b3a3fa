#include "config/scramble.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace velotrix {

namespace {

// Texts made by an independent implementation of the stored format.
const std::string kSecret1Text = "%4,2qWm]IWCNIRN\x7fIViV7^Jj";   // offset 3, filling A..M
const std::string kTwentyText = "\"0.5u$x/~bVJ\"q:@\x7fMn`n6:m";  // offset 7, no filling

// The text with its header digit at `position` replaced by `digit`.
std::string with_header_digit(std::string text, std::size_t position, char digit) {
  text[position] = static_cast<char>(digit ^ kDefaultPasswordKey[position]);
  return text;
}

TEST(Unscramble, ReadsTextsOfTheStoredFormat) {
  std::string password;
  ASSERT_EQ(unscramble_with_key(kSecret1Text, kDefaultPasswordKey, &password), Unscrambled::kOk);
  EXPECT_EQ(password, "Secret1");
  ASSERT_EQ(unscramble_with_key(kTwentyText, kDefaultPasswordKey, &password), Unscrambled::kOk);
  EXPECT_EQ(password, "Pass_word_2026_xyz!!");
}

TEST(Unscramble, EdgeCasesOfFormHeaderAndLength) {
  struct Case {
    const char* what;
    std::string text;
    Unscrambled result;
    std::string password;
  };
  const std::string body_only = kSecret1Text.substr(4);
  const Case cases[] = {
      {"23 characters", kSecret1Text.substr(0, 23), Unscrambled::kInvalid, ""},
      {"25 characters", kSecret1Text + "A", Unscrambled::kInvalid, ""},
      {"empty", "", Unscrambled::kInvalid, ""},
      {"check digit not a digit", with_header_digit(kSecret1Text, 0, 'x'), Unscrambled::kInvalid,
       ""},
      {"offset not a digit", with_header_digit(kSecret1Text, 1, '/'), Unscrambled::kInvalid, ""},
      {"length digit not a digit", with_header_digit(kSecret1Text, 3, ':'), Unscrambled::kInvalid,
       ""},
      {"wrong check digit", with_header_digit(kSecret1Text, 0, '0'), Unscrambled::kWrong, ""},
      {"another offset", with_header_digit(kSecret1Text, 1, '4'), Unscrambled::kWrong, ""},
      {"length 00", with_header_digit(with_header_digit(kSecret1Text, 2, '0'), 3, '0'),
       Unscrambled::kOk, ""},
      {"length 01", with_header_digit(with_header_digit(kSecret1Text, 2, '0'), 3, '1'),
       Unscrambled::kOk, "S"},
      {"length 20", with_header_digit(with_header_digit(kSecret1Text, 2, '2'), 3, '0'),
       Unscrambled::kOk, "Secret1ABCDEFGHIJKLM"},
      {"length 21", with_header_digit(with_header_digit(kSecret1Text, 2, '2'), 3, '1'),
       Unscrambled::kOk, "Secret1ABCDEFGHIJKLM"},
      {"length 99", with_header_digit(with_header_digit(kSecret1Text, 2, '9'), 3, '9'),
       Unscrambled::kOk, "Secret1ABCDEFGHIJKLM"},
  };
  for (const Case& c : cases) {
    std::string password = "left over";
    EXPECT_EQ(unscramble_with_key(c.text, kDefaultPasswordKey, &password), c.result) << c.what;
    EXPECT_EQ(password, c.password) << c.what;
  }
}

TEST(Unscramble, CheckDigitCountsOnlyTheAlphabet) {
  EXPECT_EQ(check_digit(""), 0);
  EXPECT_EQ(check_digit("A"), 5);             // 65
  EXPECT_EQ(check_digit("A!~ \x7f\xe9"), 5);  // only the A counts
  EXPECT_EQ(check_digit("_z9"), (95 + 122 + 57) % 10);
  EXPECT_EQ(kCheckAlphabet.size(), 63u);
}

TEST(Unscramble, AnotherKeyGivesAWrongText) {
  PasswordKey other = kDefaultPasswordKey;
  other[10] = other[10] == 1 ? 2 : 1;  // a byte the body of offset 3 uses
  std::string password;
  EXPECT_EQ(unscramble_with_key(kSecret1Text, other, &password), Unscrambled::kWrong);
}

TEST(Scramble, MakesTheStoredFormat) {
  EXPECT_EQ(scramble_with_key("Secret1", 3, "ABCDEFGHIJKLM", kDefaultPasswordKey), kSecret1Text);
  EXPECT_EQ(scramble_with_key("Pass_word_2026_xyz!!", 7, "", kDefaultPasswordKey), kTwentyText);
  EXPECT_EQ(scramble_with_key("abc", 10, std::string(17, 'A'), kDefaultPasswordKey), "");
  EXPECT_EQ(scramble_with_key("abc", 0, std::string(16, 'A'), kDefaultPasswordKey), "");
  EXPECT_EQ(scramble_with_key(std::string(21, 'a'), 0, "", kDefaultPasswordKey), "");
}

TEST(PasswordKeyText, ParsesAndWritesKeyLines) {
  const std::string default_line =
      "13071c05110e1902160b1d0410091a03150c1f06120f1801170a1e08140d1b11";
  EXPECT_EQ(password_key_text(kDefaultPasswordKey), default_line);

  struct Case {
    std::string line;
    bool valid;
  };
  const std::string ones(64, '0');
  std::string all_ones;
  for (int i = 0; i < 32; ++i) all_ones += "01";
  std::string upper = default_line;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Case cases[] = {
      {default_line, true},
      {upper, true},
      {all_ones, true},
      {"1f" + all_ones.substr(2), true},
      {all_ones.substr(2), false},         // 62 digits
      {all_ones + "0", false},             // 65 digits
      {all_ones + " ", false},             // a trailing blank
      {"00" + all_ones.substr(2), false},  // a zero byte
      {"20" + all_ones.substr(2), false},  // 32, above 31
      {"ff" + all_ones.substr(2), false},
      {"0g" + all_ones.substr(2), false},
      {" 1" + all_ones.substr(2), false},
      {ones, false},
      {"", false},
  };
  for (const Case& c : cases) {
    PasswordKey key = kDefaultPasswordKey;
    EXPECT_EQ(parse_password_key(c.line, &key), c.valid) << c.line;
    if (c.valid) {
      std::string lower = c.line;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(password_key_text(key), lower);
    } else {
      EXPECT_EQ(key, kDefaultPasswordKey) << "a bad line leaves the key alone";
    }
  }
}

}  // namespace

}  // namespace velotrix
