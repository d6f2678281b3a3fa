#include "sim/rfclib/cp1252.h"

#include <gtest/gtest.h>

namespace standin {

namespace {

TEST(Cp1252, EveryByteGoesToUtf16AndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string text = utf16_of_cp1252(all);
  ASSERT_EQ(text.size(), 256u);
  std::string back;
  ASSERT_TRUE(cp1252_of_utf16(text, back));
  EXPECT_EQ(back, all);
}

TEST(Cp1252, TheBytesAbove0x7FHaveTheirWindowsCharacters) {
  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  const Case cases[] = {{0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x9F, u'\u0178'}, {0x81, u'\u0081'},
                        {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}, {0x41, u'A'}};
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_of_cp1252(std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.unit))
        << int{c.byte};
  }
}

TEST(Cp1252, CharactersWithoutAByteAreRefused) {
  std::string bytes;
  for (char16_t unit : {u'\u0100', u'\u0080', u'\u009F', u'\u4E2D', u'\uFFFF', char16_t{0xD800}}) {
    EXPECT_FALSE(cp1252_of_utf16(std::u16string(1, unit), bytes)) << int{unit};
  }
  EXPECT_TRUE(cp1252_of_utf16(u"", bytes));
  EXPECT_EQ(bytes, "");
}

}  // namespace

}  // namespace standin
