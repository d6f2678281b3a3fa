#include "platform/windows_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(Windows1252, EveryByteGoesThereAndBack) {
  for (int value = 0; value <= 0xFF; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    EXPECT_EQ(windows_1252_byte(windows_1252_character(byte)), static_cast<char>(byte))
        << "byte " << value;
  }
}

TEST(Windows1252, CharactersOfTheBytes) {
  struct CharacterCase {
    unsigned char byte;
    char16_t character;
    bool defined;
  };
  const CharacterCase cases[] = {
      {0x00, 0x0000, true},  {0x41, 0x0041, true}, {0x7F, 0x007F, true},  {0x80, 0x20AC, true},
      {0x81, 0x0081, false}, {0x8A, 0x0160, true}, {0x8D, 0x008D, false}, {0x8F, 0x008F, false},
      {0x90, 0x0090, false}, {0x99, 0x2122, true}, {0x9D, 0x009D, false}, {0x9F, 0x0178, true},
      {0xA0, 0x00A0, true},  {0xE4, 0x00E4, true}, {0xFF, 0x00FF, true},
  };
  for (const CharacterCase& c : cases) {
    EXPECT_EQ(windows_1252_character(c.byte), c.character) << "byte " << int{c.byte};
    EXPECT_EQ(windows_1252_defines(c.byte), c.defined) << "byte " << int{c.byte};
  }
}

TEST(Windows1252, CharactersTheCodePageLacksBecomeQuestionMarks) {
  const char32_t lacking[] = {0x0080, 0x0083, 0x009F, 0x0100, 0x20AD,
                              0xD800, 0xDFFF, 0xFFFD, 0x1F600};
  for (const char32_t character : lacking) {
    EXPECT_EQ(windows_1252_byte(character), '?') << "U+" << std::hex << unsigned{character};
  }
  EXPECT_EQ(windows_1252_byte(0x20AC), '\x80');
  EXPECT_EQ(windows_1252_byte(0x0178), '\x9F');
  EXPECT_EQ(windows_1252_byte(0x0081), '\x81');
}

TEST(Windows1252, TextsKeepOneUnitPerByte) {
  EXPECT_EQ(utf16_from_windows_1252(std::string("Pr\xfc"
                                                "f \x80\x81\0x",
                                                9)),
            std::u16string(u"Pr\u00fcf \u20ac\u0081\0x", 9));
  EXPECT_EQ(windows_1252_from_utf16(u"Pr\u00fcf \u20ac\u0081"),
            "Pr\xfc"
            "f \x80\x81");
  // A surrogate pair keeps its two places.
  EXPECT_EQ(windows_1252_from_utf16(u"a\U0001F600b\u0100"), "a??b?");
  EXPECT_EQ(utf16_from_windows_1252(""), u"");
}

TEST(Windows1252, TextsInUtf8) {
  EXPECT_EQ(utf8_from_windows_1252("Pr\xfc"
                                   "f \x80"),
            "Pr\xc3\xbc"
            "f \xe2\x82\xac");
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"C:\\Sensor \u03a9\\", "C:\\Sensor \xce\xa9\\"},
      {u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
      {u"\u0141ukasz", "\xc5\x81ukasz"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},          // a surrogate pair is one character
      {std::u16string(1, u'\xd800') + u"x", "?x"},  // a lone half
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.text), c.utf8);
}

}  // namespace

}  // namespace velotrix
