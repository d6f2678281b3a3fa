#include "output/channel.h"

#include <gtest/gtest.h>

#include "output/document.h"
#include "run/command_line.h"

namespace {

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_count = 0;
    output_buffer.clear();
    param_text.clear();
    param_upper.clear();
  }
  void TearDown() override {
    output_dialect = "EXEXML";
    param_text.clear();
    param_upper.clear();
    output_buffer.clear();
    channel_count = 0;
  }
  void UseParameters(const std::string& text) {
    param_text = text;
    param_upper = upper_ascii(text);
  }
};

TEST_F(ChannelTest, RecordsInEveryDialect) {
  struct Case {
    const char* dialect;
    const char* unit;
    const char* record;
  };
  const Case cases[] = {
      {"EXEXML", "PerCent",
       "\n<Result><Channel>Usage Dialog</Channel>\n<Unit>Custom</Unit>\n"
       "<CustomUnit>PerCent</CustomUnit>\n<Value>25</Value></Result>\n"},
      {"Quillon", "", "\n<Result><Channel>Usage Dialog</Channel>\n<Value>25</Value></Result>\n"},
      {"Plinset", "TimeResponse",
       "\n<Result><Channel>Usage Dialog</Channel>\n<Unit>Custom</Unit>\n"
       "<CustomUnit>TimeResponse</CustomUnit>\n<Value>25</Value></Result>\n"},
      {"Brackett", "PerCent",
       "\n\nMessage.Usage_Dialog: Usage Dialog (%)\nStatistic.Usage_Dialog: 25"},
      {"Brackett", "", "\n\nMessage.Usage_Dialog: Usage Dialog (#)\nStatistic.Usage_Dialog: 25"},
      {"Vestral", "PerCent", "\n> Usage Dialog: 25 %"},
      {"Vestral", "TimeResponse", "\n> Usage Dialog: 25 mSec"},
      {"Vestral", "percent", "\n> Usage Dialog: 25 percent"},
  };
  for (const Case& c : cases) {
    output_dialect = c.dialect;
    output_buffer.clear();
    channel_count = 0;
    write_channel("", "Usage Dialog", "25", c.unit);
    EXPECT_EQ(output_buffer, c.record) << c.dialect << " " << c.unit;
  }
}

TEST_F(ChannelTest, BrackettUsesTheKeyAndStopsAfterTenChannels) {
  output_dialect = "Brackett";
  write_channel("PRD.P00", "PRD.P00", "3", "");
  EXPECT_EQ(output_buffer, "\n\nMessage.PRD_P00: PRD.P00 (#)\nStatistic.PRD_P00: 3");
  for (int i = 0; i < 9; ++i) write_channel("", "C", "1", "");
  const std::string after_ten = output_buffer;
  write_channel("", "Eleventh", "1", "");
  EXPECT_EQ(output_buffer, after_ten);
  EXPECT_EQ(channel_count, 11u);
}

TEST_F(ChannelTest, XmlFormEscapesNamesValuesAndUnits) {
  write_channel("", "A<B", "1&2", "u>v");
  EXPECT_EQ(output_buffer,
            "\n<Result><Channel>A&lt;B</Channel>\n<Unit>Custom</Unit>\n"
            "<CustomUnit>u&gt;v</CustomUnit>\n<Value>1&amp;2</Value></Result>\n");
}

TEST_F(ChannelTest, VestralSelectionWritesOnlyTheNamedChannel) {
  output_dialect = "Vestral";
  UseParameters("ch=2");
  write_channel("", "One", "11", "");
  write_channel("", "Two", "22", "");
  write_channel("", "Three", "33", "");
  EXPECT_EQ(output_buffer, "22");
}

TEST(SelectedChannel, ReadsAtMostThreeCharactersBeforeAComma) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"CH=2", 2},   {"CH=0", 0},       {"CH=X", 0},     {"CH=,", 0},     {"CH=", 0},
      {"CH=1234", 123}, {"CH=12,Y", 12}, {"x ch= 7", 7}, {"CH=-1", -1},   {"CH=+5", 5},
      {"no keyword", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selected_channel(c.text, upper_ascii(c.text)), c.number) << c.text;
  }
}

TEST(StatisticKey, ReplacesSeparatorsAndTheFirstDot) {
  EXPECT_EQ(statistic_key("PRD.P00"), "PRD_P00");
  EXPECT_EQ(statistic_key("A.B.C"), "A_B.C");
  EXPECT_EQ(statistic_key("[X] a/b\\c"), "_X__a_b_c");
  EXPECT_EQ(statistic_key("Usage Other"), "Usage_Other");
}

TEST(ShortUnit, KnowsTwoUnitsExactly) {
  EXPECT_EQ(short_unit(""), "#");
  EXPECT_EQ(short_unit("PerCent"), "%");
  EXPECT_EQ(short_unit("TimeResponse"), "mSec");
  EXPECT_EQ(short_unit("percent"), "percent");
}

}  // namespace
