#include "sim/rfclib/nw_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace standin {

namespace {

NwRecord sample() {
  return make_record(std::make_shared<const std::vector<NwField>>(
                         std::vector<NwField>{{"NAME", wire::ValueKind::chars, 4, 0},
                                              {"RAW", wire::ValueKind::bytes, 2, 4},
                                              {"COUNT", wire::ValueKind::integer, 4, 6}}),
                     10);
}

TEST(NwRecord, FieldsStartBlankOrZeroAndKeepTheirWidths) {
  NwRecord r = sample();
  EXPECT_EQ(r.bytes, std::string("    \0\0\0\0\0\0", 10));
  ASSERT_EQ(set_chars(r, "NAME", u"ab").code, nw::kOk);
  const unsigned char raw[1] = {0xff};
  ASSERT_EQ(set_bytes(r, "RAW", raw, 1).code, nw::kOk);
  ASSERT_EQ(set_int(r, "COUNT", -2).code, nw::kOk);
  std::int32_t minus_two = -2;
  EXPECT_EQ(r.bytes, std::string("ab  \xff\0", 6) +
                         std::string(reinterpret_cast<const char*>(&minus_two), 4));
  char16_t chars[6];
  ASSERT_EQ(get_chars(r, "NAME", chars, 6).code, nw::kOk);
  EXPECT_EQ(std::u16string(chars, 6), u"ab    ");
  unsigned char bytes[3] = {7, 7, 7};
  ASSERT_EQ(get_bytes(r, "RAW", bytes, 3).code, nw::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), std::string("\xff\0\0", 3));
  std::int32_t count = 0;
  ASSERT_EQ(get_int(r, "COUNT", &count).code, nw::kOk);
  EXPECT_EQ(count, -2);
}

TEST(NwRecord, WrongNamesTypesAndSizesAreRefused) {
  NwRecord r = sample();
  ASSERT_EQ(set_chars(r, "NAME", u"abcd").code, nw::kOk);
  char16_t chars[3];
  unsigned char bytes[1];
  std::int32_t number = 0;
  struct Case {
    const char* name;
    nw::Rc expected;
    nw::Rc got;
  };
  const Case cases[] = {
      {"unknown name", nw::kInvalidParameter, set_chars(r, "name", u"x").code},
      {"chars into bytes", nw::kConversionFailure, set_chars(r, "RAW", u"x").code},
      {"integer of chars", nw::kConversionFailure, get_int(r, "NAME", &number).code},
      {"too long", nw::kBufferTooSmall, set_chars(r, "NAME", u"abcde").code},
      {"buffer too short", nw::kBufferTooSmall, get_chars(r, "NAME", chars, 3).code},
      {"bytes buffer too short", nw::kBufferTooSmall, get_bytes(r, "RAW", bytes, 1).code},
      {"bytes too long", nw::kBufferTooSmall,
       set_bytes(r, "RAW", reinterpret_cast<const unsigned char*>("abc"), 3).code},
      {"not Windows-1252", nw::kConversionFailure, set_chars(r, "NAME", u"\u0100").code},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(r.bytes.substr(0, 4), "abcd");  // no refused write changed it
}

TEST(NwContainers, FunctionsTablesAndRowsLiveAndDieTogether) {
  auto d = std::make_shared<wire::FunctionDescription>();
  d->found = true;
  d->function = "F";
  d->parameters = {{"IN", wire::Direction::sent, wire::ValueKind::chars, 3},
                   {"OUT", wire::Direction::received, wire::ValueKind::integer, 4}};
  d->tables = {
      {"T", 3, {{"A", wire::ValueKind::chars, 1, 0}, {"B", wire::ValueKind::chars, 2, 1}}}};
  nw::Data* f = create_function(d);
  ASSERT_TRUE(nw_data_alive(f));
  EXPECT_EQ(f->record.bytes, std::string("   \0\0\0\0", 7));
  nw::Data* t = table_of(*f, "T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(table_of(*f, "IN"), nullptr);
  NwFailure failure;
  EXPECT_EQ(record_of(t, failure), nullptr);
  EXPECT_EQ(failure.code, nw::kTableMoveEof);

  nw::Data* first = append_row(*t);
  ASSERT_EQ(set_chars(first->record, "B", u"xy").code, nw::kOk);
  EXPECT_EQ(first->record.bytes, " xy");
  replace_rows(*t, "abcdef", 2);
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->current, 0u);
  NwRecord* current = record_of(t, failure);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->bytes, "abc");
  const nw::Data* second = t->rows[1].get();
  EXPECT_TRUE(nw_data_alive(second));

  destroy_function(f);
  EXPECT_FALSE(nw_data_alive(f));
  EXPECT_FALSE(nw_data_alive(t));
  EXPECT_FALSE(nw_data_alive(second));
  EXPECT_EQ(record_of(t, failure), nullptr);
  EXPECT_EQ(failure.code, nw::kInvalidHandle);
}

}  // namespace

}  // namespace standin
