#include "output/channel.h"

#include <gtest/gtest.h>

#include "output/document.h"

namespace velotrix {

namespace {

Document document_in(Dialect dialect, std::optional<int> selected_channel = std::nullopt) {
  return Document(DocumentForm{dialect, selected_channel});
}

TEST(Channel, RecordsInEveryDialect) {
  struct Case {
    Dialect dialect;
    const char* unit;
    const char* record;
  };
  const Case cases[] = {
      {Dialect::kExexml, "PerCent",
       "\n<Result><Channel>Usage Dialog</Channel>\n<Unit>Custom</Unit>\n"
       "<CustomUnit>PerCent</CustomUnit>\n<Value>25</Value></Result>\n"},
      {Dialect::kQuillon, "",
       "\n<Result><Channel>Usage Dialog</Channel>\n<Value>25</Value></Result>\n"},
      {Dialect::kPlinset, "TimeResponse",
       "\n<Result><Channel>Usage Dialog</Channel>\n<Unit>Custom</Unit>\n"
       "<CustomUnit>TimeResponse</CustomUnit>\n<Value>25</Value></Result>\n"},
      {Dialect::kBrackett, "PerCent",
       "\n\nMessage.Usage_Dialog: Usage Dialog (%)\nStatistic.Usage_Dialog: 25"},
      {Dialect::kBrackett, "",
       "\n\nMessage.Usage_Dialog: Usage Dialog (#)\nStatistic.Usage_Dialog: 25"},
      {Dialect::kVestral, "PerCent", "\n> Usage Dialog: 25 %"},
      {Dialect::kVestral, "TimeResponse", "\n> Usage Dialog: 25 mSec"},
      {Dialect::kVestral, "percent", "\n> Usage Dialog: 25 percent"},
  };
  for (const Case& c : cases) {
    Document document = document_in(c.dialect);
    document.write_channel("", "Usage Dialog", "25", c.unit);
    EXPECT_EQ(document.text(), c.record) << dialect_name(c.dialect) << " " << c.unit;
  }
}

TEST(Channel, BrackettUsesTheKeyAndStopsAfterTenChannels) {
  Document document = document_in(Dialect::kBrackett);
  document.write_channel("PRD.P00", "PRD.P00", "3", "");
  EXPECT_EQ(document.text(), "\n\nMessage.PRD_P00: PRD.P00 (#)\nStatistic.PRD_P00: 3");
  // The limit counts the channels of the whole run, across taken texts.
  document.take();
  for (int i = 0; i < 9; ++i) document.write_channel("", "C", "1", "");
  const std::string after_ten = document.text();
  document.write_channel("", "Eleventh", "1", "");
  EXPECT_EQ(document.text(), after_ten);
  EXPECT_EQ(document.channel_count(), 11u);
}

TEST(Channel, XmlFormEscapesNamesValuesAndUnits) {
  Document document = document_in(Dialect::kExexml);
  document.write_channel("", "A<B", "1&2", "u>v");
  EXPECT_EQ(document.text(),
            "\n<Result><Channel>A&lt;B</Channel>\n<Unit>Custom</Unit>\n"
            "<CustomUnit>u&gt;v</CustomUnit>\n<Value>1&amp;2</Value></Result>\n");
}

TEST(Channel, VestralSelectionWritesOnlyTheNamedChannel) {
  Document document = document_in(Dialect::kVestral, 2);
  document.write_channel("", "One", "11", "");
  document.write_channel("", "Two", "22", "");
  document.write_channel("", "Three", "33", "");
  EXPECT_EQ(document.text(), "22");
  Document none = document_in(Dialect::kVestral, -1);
  none.write_channel("", "One", "11", "");
  EXPECT_EQ(none.text(), "");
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

}  // namespace velotrix
