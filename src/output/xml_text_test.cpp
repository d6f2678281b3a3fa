#include "output/xml_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows_1252.h"

namespace velotrix {

namespace {

struct TextCase {
  const char* input;
  const char* written;
};

TEST(XmlText, WritesWindows1252AsUtf8AndEscapesMarkup) {
  const TextCase cases[] = {
      {"", ""},
      {"plain ASCII ~", "plain ASCII ~"},
      {"a<b>&c", "a&lt;b&gt;&amp;c"},
      {"\t\r\n\x01\x1f\x7f", "\t?????"},
      // 0xA0 to 0xFF: the character of the byte's value.
      {"\xa0", "\xc2\xa0"},
      {"\xe4", "\xc3\xa4"},
      {"\xff", "\xc3\xbf"},
      {"Pr\xfc", "Pr\xc3\xbc"},
      // Each of the five undefined bytes, 0x80 and 0x9F among markup and control bytes.
      {"<\x80&\x81\r\x8d\xe4>\x8f\x90\t\x9d\x9f\xff\x01",
       "&lt;\xe2\x82\xac&amp;???\xc3\xa4&gt;??\t?\xc5\xb8\xc3\xbf?"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(xml_text(c.input), c.written) << "input: " << testing::PrintToString(c.input);
  }
}

// Each byte of 0x80 to 0x9F against the code page's table.
TEST(XmlText, MapsEachByteFrom0x80To0x9F) {
  struct ByteCase {
    int byte;
    const char* written;
  };
  const ByteCase cases[] = {
      {0x80, "\xe2\x82\xac"},  // U+20AC
      {0x81, "?"},             // undefined
      {0x82, "\xe2\x80\x9a"},  // U+201A
      {0x83, "\xc6\x92"},      // U+0192
      {0x84, "\xe2\x80\x9e"},  // U+201E
      {0x85, "\xe2\x80\xa6"},  // U+2026
      {0x86, "\xe2\x80\xa0"},  // U+2020
      {0x87, "\xe2\x80\xa1"},  // U+2021
      {0x88, "\xcb\x86"},      // U+02C6
      {0x89, "\xe2\x80\xb0"},  // U+2030
      {0x8A, "\xc5\xa0"},      // U+0160
      {0x8B, "\xe2\x80\xb9"},  // U+2039
      {0x8C, "\xc5\x92"},      // U+0152
      {0x8D, "?"},             // undefined
      {0x8E, "\xc5\xbd"},      // U+017D
      {0x8F, "?"},             // undefined
      {0x90, "?"},             // undefined
      {0x91, "\xe2\x80\x98"},  // U+2018
      {0x92, "\xe2\x80\x99"},  // U+2019
      {0x93, "\xe2\x80\x9c"},  // U+201C
      {0x94, "\xe2\x80\x9d"},  // U+201D
      {0x95, "\xe2\x80\xa2"},  // U+2022
      {0x96, "\xe2\x80\x93"},  // U+2013
      {0x97, "\xe2\x80\x94"},  // U+2014
      {0x98, "\xcb\x9c"},      // U+02DC
      {0x99, "\xe2\x84\xa2"},  // U+2122
      {0x9A, "\xc5\xa1"},      // U+0161
      {0x9B, "\xe2\x80\xba"},  // U+203A
      {0x9C, "\xc5\x93"},      // U+0153
      {0x9D, "?"},             // undefined
      {0x9E, "\xc5\xbe"},      // U+017E
      {0x9F, "\xc5\xb8"},      // U+0178
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(xml_text(std::string(1, static_cast<char>(c.byte))), c.written)
        << "byte 0x" << std::hex << c.byte;
  }
}

// From 0xA0 on a byte stands for the character of its value: two bytes of
// UTF-8 each.
TEST(XmlText, MapsEachByteFrom0xA0To0xFF) {
  for (int byte = 0xA0; byte <= 0xFF; ++byte) {
    const std::string expected{static_cast<char>(0xC0 | (byte >> 6)),
                               static_cast<char>(0x80 | (byte & 0x3F))};
    EXPECT_EQ(xml_text(std::string(1, static_cast<char>(byte))), expected)
        << "byte 0x" << std::hex << byte;
  }
}

TEST(XmlUtf8Text, KeepsCharactersEscapesMarkupAndMarksWhatIsNoCharacter) {
  struct Case {
    const char* text;
    const char* safe;
  };
  const Case cases[] = {
      {"C:\\Sensor \xce\xa9\\", "C:\\Sensor \xce\xa9\\"},
      {"\xe6\x97\xa5\xe6\x9c\xac & <x>", "\xe6\x97\xa5\xe6\x9c\xac &amp; &lt;x&gt;"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"a\nb\tc", "a?b\tc"},
      {"\xc2\x81", "?"},        // a C1 control, as an undefined byte shows
      {"\xc3", "?"},            // a character cut short
      {"\xc0\xaf", "??"},       // not the shortest form
      {"\xed\xa0\x80", "???"},  // a surrogate half
      {"\xff", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_utf8_text(c.text), c.safe) << c.text;
  // What the code page reads alike in both: a text's UTF-8 form gives the same document.
  EXPECT_EQ(xml_utf8_text(utf8_from_windows_1252("Pr\xfc"
                                                 "f \x81 &")),
            xml_text("Pr\xfc"
                     "f \x81 &"));
}

}  // namespace

}  // namespace velotrix
