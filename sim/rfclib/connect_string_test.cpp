#include "sim/rfclib/connect_string.h"

#include <gtest/gtest.h>

namespace standin {

namespace {

TEST(ConnectString, TakesTheFiveKeysSeparatedByRunsOfBlanks) {
  ConnectString c;
  ASSERT_TRUE(parse_connect_string("  CLIENT=100   USER=MONITOR PASSWD=a=b LANG=D DEST=PRD  ", c));
  EXPECT_EQ(c.client, "100");
  EXPECT_EQ(c.user, "MONITOR");
  EXPECT_EQ(c.password, "a=b");  // split at the first '='
  EXPECT_EQ(c.language, "D");
  EXPECT_EQ(c.destination, "PRD");
  EXPECT_TRUE(c.has_destination);
}

TEST(ConnectString, EmptyValuesAndMissingKeysAreAllowed) {
  ConnectString c;
  ASSERT_TRUE(parse_connect_string("PASSWD= DEST=", c));
  EXPECT_EQ(c.password, "");
  EXPECT_EQ(c.client, "");
  EXPECT_TRUE(c.has_destination);
  ASSERT_TRUE(parse_connect_string("CLIENT=100", c));
  EXPECT_FALSE(c.has_destination);
  ASSERT_TRUE(parse_connect_string("", c));
  // Only blanks separate words: a tab is part of the value.
  ASSERT_TRUE(parse_connect_string("CLIENT=100\tUSER=X", c));
  EXPECT_EQ(c.client, "100\tUSER=X");
}

TEST(ConnectString, QuotedValuesKeepTheirBlanks) {
  struct Case {
    const char* text;
    const char* password;
    const char* destination;
  };
  const Case cases[] = {
      {"PASSWD=\"two words\" DEST=PRD", "two words", "PRD"},
      {"PASSWD=\"trailing \"   DEST=PRD", "trailing ", "PRD"},
      {"PASSWD=\" \" DEST=PRD", " ", "PRD"},
      {"PASSWD=\"\" DEST=PRD", "", "PRD"},
      {"PASSWD=\"a=b DEST=X\" DEST=PRD", "a=b DEST=X", "PRD"},  // no word inside quotes
      {"DEST=\"PRD\"", "", "PRD"},
      {"PASSWD=a\"b DEST=PRD", "a\"b", "PRD"},  // a quote inside a word is kept
  };
  for (const Case& c : cases) {
    ConnectString parsed;
    ASSERT_TRUE(parse_connect_string(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed.password, c.password) << c.text;
    EXPECT_EQ(parsed.destination, c.destination) << c.text;
  }
}

// LCHECK, as SAP documents for RfcOpenEx: 1 (the default) checks the logon
// at the open, 0 at the first call.
TEST(ConnectString, LcheckSaysWhenTheLogonIsChecked) {
  struct Case {
    const char* text;
    bool logon_check;
  };
  const Case cases[] = {
      {"CLIENT=100 DEST=PRD", true},
      {"CLIENT=100 DEST=PRD LCHECK=1", true},
      {"LCHECK=0 CLIENT=100 DEST=PRD", false},
      {"DEST=PRD LCHECK=\"0\"", false},
      {"", true},
  };
  for (const Case& c : cases) {
    ConnectString parsed;
    ASSERT_TRUE(parse_connect_string(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed.logon_check, c.logon_check) << c.text;
  }
  ConnectString parsed;
  ASSERT_TRUE(parse_connect_string("LCHECK=0 DEST=PRD", parsed));
  EXPECT_EQ(parsed.destination, "PRD");
  EXPECT_TRUE(parsed.has_destination);
}

TEST(ConnectString, RejectsMalformedWords) {
  const char* bad[] = {
      "CLIENT=100 USER",             // a word without '='
      "CLIENT=100 HOST=x",           // an unknown key
      "client=100",                  // keys are upper case
      "CLIENT=100 CLIENT=200",       // a key twice
      "DEST=A DEST=A",               // even with the same value
      "PASSWD=with blank DEST=PRD",  // a blank splits the password: "blank" has no '='
      "=100",                        // an empty key
      "PASSWD=\"open DEST=PRD",      // a quote never closed
      "PASSWD=\"a\"b DEST=PRD",      // the closing quote does not end the word
      "USER =X",                     // the key ends at the blank
      "DEST=PRD LCHECK=2",           // LCHECK is 0 or 1
      "DEST=PRD LCHECK=",            // not empty
      "DEST=PRD LCHECK=00",          // one digit
      "DEST=PRD LCHECK=0 LCHECK=0",  // once
      "DEST=PRD lcheck=0",           // upper case
  };
  for (const char* text : bad) {
    ConnectString c;
    EXPECT_FALSE(parse_connect_string(text, c)) << text;
  }
}

}  // namespace

}  // namespace standin
