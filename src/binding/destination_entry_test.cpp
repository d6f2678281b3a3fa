#include "binding/destination_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

using Type = DestinationEntry::Type;

TEST(DestinationEntry, ApplicationServerEntry) {
  const std::string ini =
      "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\nGWHOST=gw01\nGWSERV=sapgw00\n"
      "SAPROUTER=/H/router/S/3299/H/\n";
  DestinationEntry entry;
  std::string type;
  ASSERT_EQ(find_destination_entry(ini, "PRD", &entry, &type), DestinationLookup::kFound);
  EXPECT_EQ(type, "A");
  EXPECT_EQ(entry.type, Type::kApplicationServer);
  EXPECT_EQ(entry.ashost, "sap01");
  EXPECT_EQ(entry.sysnr, "00");
  EXPECT_EQ(entry.gwhost, "gw01");
  EXPECT_EQ(entry.gwserv, "sapgw00");
  EXPECT_EQ(entry.saprouter, "/H/router/S/3299/H/");
}

TEST(DestinationEntry, MessageServerEntryKeepsOnlyItsOwnFields) {
  const std::string ini =
      "DEST=LB\nTYPE=B\nMSHOST=ms01\nMSSERV=3600\nR3NAME=PRD\nGROUP=PUBLIC\nASHOST=stray\n";
  DestinationEntry entry;
  std::string type;
  ASSERT_EQ(find_destination_entry(ini, "LB", &entry, &type), DestinationLookup::kFound);
  EXPECT_EQ(entry.type, Type::kMessageServer);
  EXPECT_EQ(entry.mshost, "ms01");
  EXPECT_EQ(entry.msserv, "3600");
  EXPECT_EQ(entry.r3name, "PRD");
  EXPECT_EQ(entry.group, "PUBLIC");
  EXPECT_EQ(entry.ashost, "");
  EXPECT_EQ(entry.saprouter, "");
}

struct LookupCase {
  const char* what;
  std::string ini;
  const char* name;
  DestinationLookup lookup;
  const char* host;  // ASHOST or MSHOST when found
  const char* sysnr;
};

TEST(DestinationEntry, Lookups) {
  const LookupCase cases[] = {
      {"empty file", "", "PRD", DestinationLookup::kNotFound, "", ""},
      {"other name only", "DEST=QAS\nTYPE=A\nASHOST=q\nSYSNR=01\n", "PRD",
       DestinationLookup::kNotFound, "", ""},
      {"name compared exactly", "DEST=prd\nTYPE=A\nASHOST=q\nSYSNR=01\n", "PRD",
       DestinationLookup::kNotFound, "", ""},
      {"CR LF and blanks around lines and values",
       "  DEST= PRD \r\n\tTYPE=A\r\nASHOST=  sap01\t\r\n SYSNR=07 \r\n", "PRD",
       DestinationLookup::kFound, "sap01", "07"},
      {"no line end at the end", "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00", "PRD",
       DestinationLookup::kFound, "sap01", "00"},
      {"lower-case keys are not keys", "DEST=PRD\ntype=A\nashost=sap01\nsysnr=00\n", "PRD",
       DestinationLookup::kNotFound, "", ""},
      {"lower-case DEST does not start an entry",
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\ndest=PRD\nASHOST=other\n", "PRD",
       DestinationLookup::kFound, "sap01", "00"},
      {"a blank before = makes another key", "DEST=PRD\nTYPE=A\nASHOST =sap01\nSYSNR=00\n", "PRD",
       DestinationLookup::kNotFound, "", ""},
      {"comment lines and lines without =",
       "* DEST=PRD\n*ASHOST=commented\n# SYSNR=99\nDEST=PRD\nTYPE=A\n* ASHOST=no\nASHOST=yes\n"
       "just words\nSYSNR=02\n",
       "PRD", DestinationLookup::kFound, "yes", "02"},
      {"missing SYSNR", "DEST=PRD\nTYPE=A\nASHOST=sap01\n", "PRD", DestinationLookup::kNotFound, "",
       ""},
      {"empty ASHOST", "DEST=PRD\nTYPE=A\nASHOST=\nSYSNR=00\n", "PRD", DestinationLookup::kNotFound,
       "", ""},
      {"missing TYPE", "DEST=PRD\nASHOST=sap01\nSYSNR=00\n", "PRD", DestinationLookup::kNotFound,
       "", ""},
      {"type B without R3NAME", "DEST=LB\nTYPE=B\nMSHOST=ms01\n", "LB",
       DestinationLookup::kNotFound, "", ""},
      {"type 2 is another type", "DEST=R2\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n", "R2",
       DestinationLookup::kOtherType, "", ""},
      {"type a in lower case is another type", "DEST=PRD\nTYPE=a\nASHOST=sap01\nSYSNR=00\n", "PRD",
       DestinationLookup::kOtherType, "", ""},
      {"entry ends at the next DEST=", "DEST=PRD\nTYPE=A\nASHOST=sap01\nDEST=QAS\nSYSNR=00\n",
       "PRD", DestinationLookup::kNotFound, "", ""},
      {"the first entry of a name wins, even when incomplete",
       "DEST=PRD\nTYPE=A\nASHOST=first\nDEST=PRD\nTYPE=A\nASHOST=second\nSYSNR=00\n", "PRD",
       DestinationLookup::kNotFound, "", ""},
      {"the first entry of a name wins",
       "DEST=PRD\nTYPE=A\nASHOST=first\nSYSNR=01\nDEST=PRD\nTYPE=A\nASHOST=second\nSYSNR=02\n",
       "PRD", DestinationLookup::kFound, "first", "01"},
      {"the second entry when the first has another name",
       "DEST=QAS\nTYPE=A\nASHOST=q\nSYSNR=01\nDEST=PRD\nTYPE=A\nASHOST=p\nSYSNR=02\n", "PRD",
       DestinationLookup::kFound, "p", "02"},
      {"the first value of a key counts", "DEST=PRD\nTYPE=A\nASHOST=one\nASHOST=two\nSYSNR=00\n",
       "PRD", DestinationLookup::kFound, "one", "00"},
      {"a value holding =", "DEST=PRD\nTYPE=A\nASHOST=a=b\nSYSNR=00\n", "PRD",
       DestinationLookup::kFound, "a=b", "00"},
  };
  for (const LookupCase& c : cases) {
    DestinationEntry entry;
    std::string type;
    EXPECT_EQ(find_destination_entry(c.ini, c.name, &entry, &type), c.lookup) << c.what;
    if (c.lookup != DestinationLookup::kFound) continue;
    EXPECT_EQ(entry.ashost, c.host) << c.what;
    EXPECT_EQ(entry.sysnr, c.sysnr) << c.what;
  }
}

TEST(DestinationEntry, OtherTypeIsNamed) {
  DestinationEntry entry;
  std::string type;
  EXPECT_EQ(find_destination_entry("DEST=X\nTYPE=2\n", "X", &entry, &type),
            DestinationLookup::kOtherType);
  EXPECT_EQ(type, "2");
}

}  // namespace

}  // namespace velotrix
