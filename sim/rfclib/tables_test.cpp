#include "sim/rfclib/tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim/wire/wire.h"

namespace standin {

namespace {

class Tables : public ::testing::Test {
 protected:
  void TearDown() override { set_library_faults({}); }
};

TEST_F(Tables, RowsAreAppendedBlankFilledOrCutAndCountedFromOne) {
  Table* t = it_create("VERSIONS", 5);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(table_row_count(t), 0u);
  EXPECT_EQ(it_get_line(t, 1), nullptr);
  ASSERT_TRUE(table_append_rows(t, "abcdefgh", 4, 2));  // shorter rows: blank-filled
  ASSERT_TRUE(table_append_rows(t, "1234567", 7, 1));   // a longer row: cut
  EXPECT_EQ(table_row_count(t), 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(it_get_line(t, 1)), 5), "abcd ");
  EXPECT_EQ(std::string(static_cast<const char*>(it_get_line(t, 2)), 5), "efgh ");
  EXPECT_EQ(std::string(static_cast<const char*>(it_get_line(t, 3)), 5), "12345");
  EXPECT_EQ(it_get_line(t, 0), nullptr);
  EXPECT_EQ(it_get_line(t, 4), nullptr);
  EXPECT_EQ(table_rows(t), "abcd efgh 12345");
  EXPECT_FALSE(table_append_rows(t, "ab", 4, 1));  // fewer bytes than rows
  EXPECT_EQ(table_row_count(t), 3u);
  EXPECT_EQ(it_delete(t), 0);
}

TEST_F(Tables, HandlesThatAreNotLiveTablesAreRefused) {
  EXPECT_EQ(it_create("T", 0), nullptr);
  EXPECT_EQ(it_create("T", wire::kMaxRowLength + 1), nullptr);
  EXPECT_EQ(table_row_count(nullptr), 0u);
  EXPECT_EQ(it_get_line(nullptr, 1), nullptr);
  EXPECT_NE(it_delete(nullptr), 0);
  Table* t = it_create(nullptr, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(it_delete(t), 0);
  EXPECT_NE(it_delete(t), 0);  // deleted twice
  EXPECT_FALSE(table_alive(t));
}

TEST_F(Tables, AGrowingTableStaysWithinItsBound) {
  Table* t = it_create("BIG", wire::kMaxRowLength);
  ASSERT_NE(t, nullptr);
  // A million one-byte rows would become 64 GiB at this row length.
  const std::string rows(wire::kMaxRows, 'x');
  EXPECT_FALSE(table_append_rows(t, rows, 1, wire::kMaxRows));
  EXPECT_EQ(table_row_count(t), 0u);
  EXPECT_EQ(it_delete(t), 0);
}

TEST_F(Tables, InjectedFaultsHitTheirOperationAndTableOnly) {
  set_library_faults({"ItCreate VERSIONS", "ItGetLine WP_LIST_NAMES", "ItDelete SRV_LIST_NUMBERS"});
  EXPECT_EQ(it_create("VERSIONS", 13), nullptr);
  Table* wp = it_create("WP_LIST_NAMES", 2);
  Table* srv = it_create("SRV_LIST_NUMBERS", 6);
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(srv, nullptr);
  ASSERT_TRUE(table_append_rows(wp, "ab", 2, 1));
  ASSERT_TRUE(table_append_rows(srv, "123456", 6, 1));
  EXPECT_EQ(table_row_count(wp), 1u);
  EXPECT_EQ(it_get_line(wp, 1), nullptr);
  EXPECT_NE(it_get_line(srv, 1), nullptr);
  EXPECT_EQ(it_delete(wp), 0);
  EXPECT_NE(it_delete(srv), 0);
  EXPECT_TRUE(table_alive(srv));  // a failed delete keeps the table

  // A later open replaces the faults.
  set_library_faults({});
  EXPECT_EQ(it_delete(srv), 0);
  Table* versions = it_create("VERSIONS", 13);
  EXPECT_NE(versions, nullptr);
  EXPECT_EQ(it_delete(versions), 0);
}

// The tables a library builds for itself are out of the faults' reach.
TEST_F(Tables, FaultsDoNotHitTheLibrarysOwnTables) {
  set_library_faults({"ItCreate VERSIONS", "ItGetLine VERSIONS", "ItDelete VERSIONS"});
  Table* own = create_table("VERSIONS", 13);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(table_append_rows(own, "XMB0.1       ", 13, 1));
  EXPECT_EQ(table_rows(own), "XMB0.1       ");
  delete_table(own);
  EXPECT_FALSE(table_alive(own));
  EXPECT_EQ(create_table("VERSIONS", 0), nullptr);
}

TEST_F(Tables, StructuresGetOneHandleEachUnlessAFaultIsInForce) {
  TypeHandle first = 0, second = 0, again = 0;
  ASSERT_EQ(install_structure("TABLES_TEST_ONE", &first), 0);
  ASSERT_EQ(install_structure("TABLES_TEST_TWO", &second), 0);
  ASSERT_EQ(install_structure("TABLES_TEST_ONE", &again), 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(again, first);
  EXPECT_NE(install_structure(nullptr, &first), 0);
  EXPECT_NE(install_structure("X", nullptr), 0);

  set_library_faults({"RfcInstallStructure WPLISTNMS"});
  TypeHandle h = 0;
  EXPECT_NE(install_structure("WPLISTNMS", &h), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(install_structure("SRVLISTNUM", &h), 0);
  set_library_faults({"RfcInstallStructure"});
  TypeHandle h2 = 0;
  EXPECT_NE(install_structure("SRVLISTNUM", &h2), 0);
  EXPECT_EQ(h2, 0u);
}

// The rows the partner lays out otherwise reach the installed structure
// field by field, by name: longer characters cut, shorter ones blank-filled,
// a field the partner lacks or holds as another kind blank or zero, a field
// of the partner's the structure lacks dropped.
TEST_F(Tables, RowsAreConvertedToTheInstalledStructureByName) {
  const std::vector<StructureField> declared = {{"TYP", wire::ValueKind::chars, 3, 0},
                                                {"REPORT", wire::ValueKind::chars, 4, 3},
                                                {"GONE", wire::ValueKind::chars, 2, 7},
                                                {"RAW", wire::ValueKind::bytes, 2, 9},
                                                {"KIND", wire::ValueKind::chars, 1, 11}};
  TypeHandle type = 0;
  ASSERT_EQ(install_structure("TABLES_TEST_CONVERTED", declared, &type), 0);
  ASSERT_NE(structure_fields(type), nullptr);
  EXPECT_EQ(structure_fields(type)->size(), 5u);
  EXPECT_EQ(structure_fields(0), nullptr);
  EXPECT_EQ(structure_fields(100000), nullptr);

  const wire::TableDescription partner{"T",
                                       14,
                                       {{"KIND", wire::ValueKind::integer, 4, 0},
                                        {"REPORT", wire::ValueKind::chars, 6, 4},
                                        {"RAW", wire::ValueKind::bytes, 1, 10},
                                        {"TYP", wire::ValueKind::chars, 2, 11},
                                        {"EXTRA", wire::ValueKind::chars, 1, 13}}};
  const std::string row_one = std::string("\x07\0\0\0", 4) + "LONGER" + "\xff" + "DI" + "x";
  const std::string row_two = std::string(4, '\0') + "AB    " + std::string(1, '\0') + "  " + "y";
  Table* t = it_create("T", 12);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(table_append_converted(t, row_one + row_two, 2, partner, *structure_fields(type)));
  EXPECT_EQ(table_row_count(t), 2u);
  EXPECT_EQ(table_rows(t), std::string("DI LONG  \xff\0 ", 12) + std::string("   AB    \0\0 ", 12));
  EXPECT_FALSE(table_append_converted(t, row_one, 2, partner, declared));  // fewer bytes than rows
  EXPECT_EQ(table_row_count(t), 2u);
  EXPECT_EQ(it_delete(t), 0);

  // Installed again, the structure keeps its handle and takes the new fields.
  TypeHandle again = 0;
  ASSERT_EQ(install_structure("TABLES_TEST_CONVERTED", {declared[0]}, &again), 0);
  EXPECT_EQ(again, type);
  EXPECT_EQ(structure_fields(type)->size(), 1u);
}

}  // namespace

}  // namespace standin
