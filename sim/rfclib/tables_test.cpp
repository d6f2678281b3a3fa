#include "sim/rfclib/tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim/rfclib/standin.h"
#include "sim/wire/wire.h"

namespace {

using namespace standin;

class Tables : public ::testing::Test {
 protected:
  void TearDown() override { set_library_faults({}); }
};

TEST_F(Tables, RowsAreAppendedBlankFilledOrCutAndCountedFromOne) {
  ItHandle t = ItCreate("VERSIONS", 5, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ItFill(t), 0u);
  EXPECT_EQ(ItGetLine(t, 1), nullptr);
  ASSERT_TRUE(table_append_rows(t, "abcdefgh", 4, 2));  // shorter rows: blank-filled
  ASSERT_TRUE(table_append_rows(t, "1234567", 7, 1));   // a longer row: cut
  EXPECT_EQ(ItFill(t), 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(ItGetLine(t, 1)), 5), "abcd ");
  EXPECT_EQ(std::string(static_cast<const char*>(ItGetLine(t, 2)), 5), "efgh ");
  EXPECT_EQ(std::string(static_cast<const char*>(ItGetLine(t, 3)), 5), "12345");
  EXPECT_EQ(ItGetLine(t, 0), nullptr);
  EXPECT_EQ(ItGetLine(t, 4), nullptr);
  EXPECT_EQ(table_rows(t), "abcd efgh 12345");
  EXPECT_FALSE(table_append_rows(t, "ab", 4, 1));  // fewer bytes than rows
  EXPECT_EQ(ItFill(t), 3u);
  EXPECT_EQ(ItDelete(t), 0);
}

TEST_F(Tables, HandlesThatAreNotLiveTablesAreRefused) {
  EXPECT_EQ(ItCreate("T", 0, 0, 0), nullptr);
  EXPECT_EQ(ItCreate("T", wire::kMaxRowLength + 1, 0, 0), nullptr);
  EXPECT_EQ(ItFill(nullptr), 0u);
  EXPECT_EQ(ItGetLine(nullptr, 1), nullptr);
  EXPECT_NE(ItDelete(nullptr), 0);
  ItHandle t = ItCreate(nullptr, 3, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ItDelete(t), 0);
  EXPECT_NE(ItDelete(t), 0);  // deleted twice
  EXPECT_FALSE(table_alive(t));
}

TEST_F(Tables, AGrowingTableStaysWithinItsBound) {
  ItHandle t = ItCreate("BIG", wire::kMaxRowLength, 0, 0);
  ASSERT_NE(t, nullptr);
  // A million one-byte rows would become 64 GiB at this row length.
  const std::string rows(wire::kMaxRows, 'x');
  EXPECT_FALSE(table_append_rows(t, rows, 1, wire::kMaxRows));
  EXPECT_EQ(ItFill(t), 0u);
  EXPECT_EQ(ItDelete(t), 0);
}

TEST_F(Tables, InjectedFaultsHitTheirOperationAndTableOnly) {
  set_library_faults({"ItCreate VERSIONS", "ItGetLine WP_LIST_NAMES", "ItDelete SRV_LIST_NUMBERS"});
  EXPECT_EQ(ItCreate("VERSIONS", 13, 0, 0), nullptr);
  ItHandle wp = ItCreate("WP_LIST_NAMES", 2, 0, 0);
  ItHandle srv = ItCreate("SRV_LIST_NUMBERS", 6, 0, 0);
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(srv, nullptr);
  ASSERT_TRUE(table_append_rows(wp, "ab", 2, 1));
  ASSERT_TRUE(table_append_rows(srv, "123456", 6, 1));
  EXPECT_EQ(ItFill(wp), 1u);
  EXPECT_EQ(ItGetLine(wp, 1), nullptr);
  EXPECT_NE(ItGetLine(srv, 1), nullptr);
  EXPECT_EQ(ItDelete(wp), 0);
  EXPECT_NE(ItDelete(srv), 0);
  EXPECT_TRUE(table_alive(srv));  // a failed delete keeps the table

  // A later open replaces the faults.
  set_library_faults({});
  EXPECT_EQ(ItDelete(srv), 0);
  ItHandle versions = ItCreate("VERSIONS", 13, 0, 0);
  EXPECT_NE(versions, nullptr);
  EXPECT_EQ(ItDelete(versions), 0);
}

// The tables a library builds for itself are out of the faults' reach.
TEST_F(Tables, FaultsDoNotHitTheLibrarysOwnTables) {
  set_library_faults({"ItCreate VERSIONS", "ItGetLine VERSIONS", "ItDelete VERSIONS"});
  ItHandle own = create_table("VERSIONS", 13);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(table_append_rows(own, "XMB0.1       ", 13, 1));
  EXPECT_EQ(table_rows(own), "XMB0.1       ");
  delete_table(own);
  EXPECT_FALSE(table_alive(own));
  EXPECT_EQ(create_table("VERSIONS", 0), nullptr);
}

TEST_F(Tables, StructuresGetOneHandleEachUnlessAFaultIsInForce) {
  const RfcStructureElement e[] = {{"A", kRfcTypeChar, 3, 0, 0}};
  RfcTypeHandle first = 0, second = 0, again = 0;
  ASSERT_EQ(RfcInstallStructure("TABLES_TEST_ONE", e, 1, &first), 0);
  ASSERT_EQ(RfcInstallStructure("TABLES_TEST_TWO", e, 1, &second), 0);
  ASSERT_EQ(RfcInstallStructure("TABLES_TEST_ONE", e, 1, &again), 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(again, first);
  EXPECT_NE(RfcInstallStructure(nullptr, e, 1, &first), 0);
  EXPECT_NE(RfcInstallStructure("X", nullptr, 1, &first), 0);
  EXPECT_NE(RfcInstallStructure("X", e, 1, nullptr), 0);

  set_library_faults({"RfcInstallStructure WPLISTNMS"});
  RfcTypeHandle h = 0;
  EXPECT_NE(RfcInstallStructure("WPLISTNMS", e, 1, &h), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(RfcInstallStructure("SRVLISTNUM", e, 1, &h), 0);
  set_library_faults({"RfcInstallStructure"});
  RfcTypeHandle h2 = 0;
  EXPECT_NE(RfcInstallStructure("SRVLISTNUM", e, 1, &h2), 0);
  EXPECT_EQ(h2, 0u);
}

}  // namespace
