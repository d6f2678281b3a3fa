#include "sim/rfclib/saprfc_ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace standin {

namespace {

constexpr const char* kIni =
    "* comment line without equals\r\n"
    "ASHOST=127.0.0.9\n"  // before any entry: ignored
    "DEST=PRD\r\n"
    "  TYPE=A  \r\n"
    "ASHOST=  127.0.0.1  \n"
    "SYSNR=05\n"
    "ashost=127.0.0.2\n"  // keys are matched as upper-case words only
    "ASHOST=127.0.0.3\n"  // the first value of a key counts
    "DEST=GW\n"
    "TYPE=2\n"
    "GWHOST=127.0.0.4\n"
    "GWSERV=sapgw07\n"
    "\tDEST=PRD\n"  // a second entry of the same name: the first wins
    "TYPE=A\n"
    "ASHOST=127.0.0.5\n"
    "SYSNR=01\n"
    "DEST=HALF\n"
    "TYPE=A\n"
    "ASHOST=127.0.0.6\n"  // no SYSNR
    "DEST=NOTYPE\n"
    "ASHOST=127.0.0.7\n"
    "SYSNR=00\n"
    "DEST=WRONGFIELDS\n"
    "TYPE=2\n"
    "ASHOST=127.0.0.8\n"
    "SYSNR=00\n"
    "DEST=EMPTY\n"
    "TYPE=A\n"
    "ASHOST=\n"
    "SYSNR=00\n"
    "DEST = SPACED\n"  // key "DEST " is not DEST
    "DEST=LAST\n"
    "TYPE=2\n"
    "GWHOST=::1\n"
    "GWSERV=3333";  // no line end at the end

TEST(SapRfcIni, FindsTheFirstEntryOfANameWithTrimmedValues) {
  DestinationEntry e;
  ASSERT_TRUE(find_destination(kIni, "PRD", e));
  EXPECT_FALSE(e.gateway);
  EXPECT_EQ(e.host, "127.0.0.1");
  EXPECT_EQ(e.sysnr, "05");

  ASSERT_TRUE(find_destination(kIni, "GW", e));
  EXPECT_TRUE(e.gateway);
  EXPECT_EQ(e.host, "127.0.0.4");
  EXPECT_EQ(e.service, "sapgw07");

  ASSERT_TRUE(find_destination(kIni, "LAST", e));
  EXPECT_EQ(e.host, "::1");
  EXPECT_EQ(e.service, "3333");
}

TEST(SapRfcIni, EntriesWithoutTheirFieldsCountAsNotFound) {
  for (const char* name :
       {"HALF", "NOTYPE", "WRONGFIELDS", "EMPTY", "SPACED", "prd", "MISSING", ""}) {
    DestinationEntry e;
    EXPECT_FALSE(find_destination(kIni, name, e)) << name;
  }
  DestinationEntry e;
  EXPECT_FALSE(find_destination("", "PRD", e));
}

TEST(SapRfcIni, ReadsTheWholeFileAtOnce) {
  const std::string path = ::testing::TempDir() + "saprfc_ini_test.ini";
  std::ofstream(path, std::ios::binary) << kIni;
  std::string content;
  ASSERT_TRUE(read_destination_file(path.c_str(), content));
  EXPECT_EQ(content, kIni);
  std::remove(path.c_str());
  EXPECT_FALSE(read_destination_file(path.c_str(), content));
  EXPECT_FALSE(read_destination_file(::testing::TempDir().c_str(), content));  // a directory
}

}  // namespace

}  // namespace standin
