#include "config/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velotrix {

namespace {

TEST(Parameters, ClientFilterTakesThreeCharacters) {
  struct Case {
    const char* text;
    std::optional<std::string> filter;
  };
  const Case cases[] = {
      {"CLIENT=100 PERCENT", "100"}, {"client=1,PERCENT", "1,P"},
      {"X CLIENT=10", "10"},         {"CLIENT=", ""},
      {"PERCENT", std::nullopt},     {"CLIENT=200,CLIENT=100", "200"},
  };
  for (const Case& c : cases) {
    const Parameters p = parse_parameters(c.text);
    EXPECT_EQ(p.client_filter, c.filter) << c.text;
  }
}

TEST(Parameters, ItemKeepsCaseTurnsColonsIntoBlanksAndStopsAtSeparators) {
  struct Case {
    const char* text;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {"ITEM=Usage:Dialog,CLIENT=100", "Usage Dialog"},
      {"item=used:batch", "used batch"},
      {"ITEM=Used:Dialog #1", "Used Dialog"},
      {"xITEM=A", "A"},
      {"ITEM=", ""},
      {"PERCENT", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_parameters(c.text).item, c.item) << c.text;
  EXPECT_EQ(parse_parameters("IT EM=").item, std::nullopt);
  EXPECT_EQ(parse_parameters("ITEM=" + std::string(100, 'a')).item, std::string(90, 'a'));
}

TEST(Parameters, SelectedChannelReadsAtMostThreeCharactersBeforeAComma) {
  struct Case {
    const char* text;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"CH=2", 2},
      {"CH=0", 0},
      {"CH=X", 0},
      {"CH=,", 0},
      {"CH=", 0},
      {"CH=1234", 123},
      {"CH=12,Y", 12},
      {"x ch= 7", 7},
      {"CH=-1", -1},
      {"CH=+5", 5},
      {"no keyword", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_parameters(c.text).selected_channel, c.number) << c.text;
  }
}

TEST(Parameters, DialectValueAsTypedUpToACommaOrBlank) {
  const Parameters named = parse_parameters("x dialect=vestral,CH=1");
  EXPECT_EQ(named.dialect_value, "vestral");
  EXPECT_EQ(named.dialect, Dialect::kVestral);
  const Parameters unknown = parse_parameters("DIALECT=Xml other");
  EXPECT_EQ(unknown.dialect_value, "Xml");
  EXPECT_EQ(unknown.dialect, Dialect::kExexml);
  EXPECT_EQ(parse_parameters("DIALECT=").dialect_value, "");
  EXPECT_EQ(parse_parameters("PERCENT").dialect_value, std::nullopt);
}

TEST(Parameters, TimeoutValueAsTypedUpToACommaOrBlank) {
  EXPECT_EQ(parse_parameters("x timeout=12,CH=1").timeout_value, "12");
  EXPECT_EQ(parse_parameters("TIMEOUT= 5").timeout_value, "");
  EXPECT_EQ(parse_parameters("PERCENT").timeout_value, std::nullopt);
}

TEST(Parameters, MarksAndFlags) {
  const Parameters p = parse_parameters("percent,syslog,host=x,no=1");
  EXPECT_TRUE(p.percent);
  EXPECT_TRUE(p.syslog);
  EXPECT_TRUE(p.clear_host);
  EXPECT_TRUE(p.clear_sysnr);
  EXPECT_FALSE(p.verbose);
  // The comma is part of the keyword.
  const Parameters q = parse_parameters("SYSLOG HOST=x NO=1");
  EXPECT_FALSE(q.syslog || q.clear_host || q.clear_sysnr);
  for (const char* marked : {"#", "x@", "$1", "100%"}) {
    EXPECT_TRUE(parse_parameters(marked).verbose) << marked;
  }
  EXPECT_EQ(parse_parameters("client=100 \xe4").upper, "CLIENT=100 \xe4");
}

}  // namespace

}  // namespace velotrix
