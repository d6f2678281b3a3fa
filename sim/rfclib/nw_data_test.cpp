#include "sim/rfclib/nw_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace standin {

namespace {

NwLayout sample_layout() {
  return make_layout({{"NAME", wire::ValueKind::chars, 4, 0},
                      {"RAW", wire::ValueKind::bytes, 2, 4},
                      {"COUNT", wire::ValueKind::integer, 4, 6}},
                     10);
}

// A record of its own over the sample layout, with its operations by name
// as the exports run them: the field looked up first, unknown names refused.
class Sample {
 public:
  Sample() : layout_(sample_layout()), bytes_(layout_.initial) {}

  NwRecord record() { return {&layout_, bytes_.data()}; }
  const std::string& bytes() const { return bytes_; }

  template <typename Operation>
  nw::Rc on(std::u16string_view name, Operation operation) {
    const NwField* f = layout_.find(name);
    if (f == nullptr) return nw::kInvalidParameter;
    return operation(record(), *f).code;
  }
  nw::Rc set_chars(std::u16string_view name, std::u16string_view value) {
    return on(name, [&](NwRecord r, const NwField& f) { return standin::set_chars(r, f, value); });
  }
  nw::Rc get_chars(std::u16string_view name, char16_t* buffer, unsigned length) {
    return on(name, [&](NwRecord r, const NwField& f) {
      return standin::get_chars(r, f, buffer, length);
    });
  }
  nw::Rc set_bytes(std::u16string_view name, const void* value, unsigned length) {
    return on(name, [&](NwRecord r, const NwField& f) {
      return standin::set_bytes(r, f, static_cast<const unsigned char*>(value), length);
    });
  }
  nw::Rc get_bytes(std::u16string_view name, unsigned char* buffer, unsigned length) {
    return on(name, [&](NwRecord r, const NwField& f) {
      return standin::get_bytes(r, f, buffer, length);
    });
  }
  nw::Rc set_int(std::u16string_view name, std::int32_t value) {
    return on(name, [&](NwRecord r, const NwField& f) { return standin::set_int(r, f, value); });
  }
  nw::Rc get_int(std::u16string_view name, std::int32_t* value) {
    return on(name, [&](NwRecord r, const NwField& f) { return standin::get_int(r, f, value); });
  }

 private:
  NwLayout layout_;
  std::string bytes_;
};

// A message of several lines in SAP's shape: a line end first, none after
// the last line, and each value too long for a line of 72 characters
// wrapped at blanks onto lines of 12 blanks and the rest of it.
TEST(NwMessage, SeveralLinesTakeSapsShape) {
  const std::string a59(59, 'a');
  const std::string w70(70, 'w');
  struct Case {
    const char* name;
    std::string message;
    std::string text;
  };
  const Case cases[] = {
      {"one line stays as it is", "partner '127.0.0.1:3300' not reached",
       "partner '127.0.0.1:3300' not reached"},
      {"one long line too", "ERROR       " + w70 + " end", "ERROR       " + w70 + " end"},
      {"the lines of a block, a line end first and none last",
       "LOCATION    CPIC (TCP/IP) on local host with Unicode\nERROR       partner 'h:3300' not "
       "reached\nCOUNTER     1\n",
       "\nLOCATION    CPIC (TCP/IP) on local host with Unicode\nERROR       partner 'h:3300' not "
       "reached\nCOUNTER     1"},
      {"empty lines at the start and the end dropped, inside kept", "\n\nA\n\nB\n\n", "\nA\n\nB"},
      {"72 characters fit", "LOCATION    x\nERROR       " + a59 + "b",
       "\nLOCATION    x\nERROR       " + a59 + "b"},
      {"73 do not: the last word goes on", "LOCATION    x\nERROR       " + a59 + " b",
       "\nLOCATION    x\nERROR       " + a59 + "\n            b"},
      {"a partner's address and reason",
       "LOCATION    x\nERROR       connection to partner 'sapprd-ci.east.example.com:3300' "
       "broken\nTIME        Thu Jan  1 00:00:00 2026",
       "\nLOCATION    x\nERROR       connection to partner 'sapprd-ci.east.example.com:3300'\n"
       "            broken\nTIME        Thu Jan  1 00:00:00 2026"},
      {"onto three lines, LOCATION as well",
       "LOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with Unicode\n"
       "ERROR       connection to partner "
       "'sap-prd-central-instance.datacenter-east.example.com:3300' broken",
       "\nLOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with\n"
       "            Unicode\n"
       "ERROR       connection to partner\n"
       "            'sap-prd-central-instance.datacenter-east.example.com:3300'\n"
       "            broken"},
      {"a word longer than a line stays whole", "A\nERROR       " + w70 + " end",
       "\nA\nERROR       " + w70 + "\n            end"},
      {"the blanks at a cut dropped",
       "A\nERROR       two  blanks at the cut: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  next word",
       "\nA\nERROR       two  blanks at the cut: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
       "            next word"},
      {"trailing blanks are no line of their own",
       "A\nERROR       " + a59 + "b" + std::string(20, ' '), "\nA\nERROR       " + a59 + "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(nw_message_text(c.message), c.text) << c.name;
}

TEST(NwRecord, FieldsStartBlankOrZeroAndKeepTheirWidths) {
  Sample r;
  EXPECT_EQ(r.bytes(), std::string("    \0\0\0\0\0\0", 10));
  ASSERT_EQ(r.set_chars(u"NAME", u"ab"), nw::kOk);
  const unsigned char raw[1] = {0xff};
  ASSERT_EQ(r.set_bytes(u"RAW", raw, 1), nw::kOk);
  ASSERT_EQ(r.set_int(u"COUNT", -2), nw::kOk);
  std::int32_t minus_two = -2;
  EXPECT_EQ(r.bytes(), std::string("ab  \xff\0", 6) +
                           std::string(reinterpret_cast<const char*>(&minus_two), 4));
  char16_t chars[6];
  ASSERT_EQ(r.get_chars(u"NAME", chars, 6), nw::kOk);
  EXPECT_EQ(std::u16string(chars, 6), u"ab    ");
  unsigned char bytes[3] = {7, 7, 7};
  ASSERT_EQ(r.get_bytes(u"RAW", bytes, 3), nw::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), std::string("\xff\0\0", 3));
  std::int32_t count = 0;
  ASSERT_EQ(r.get_int(u"COUNT", &count), nw::kOk);
  EXPECT_EQ(count, -2);
  // Characters go in as their Windows-1252 bytes and come back as they went.
  ASSERT_EQ(r.set_chars(u"NAME", u"\u20AC\u00E9 "), nw::kOk);
  EXPECT_EQ(r.bytes().substr(0, 4), "\x80\xE9  ");
  ASSERT_EQ(r.get_chars(u"NAME", chars, 4), nw::kOk);  // as long as the field
  EXPECT_EQ(std::u16string(chars, 4), u"\u20AC\u00E9  ");
  // An integer reads as its digits, and characters that are digits as an
  // integer.
  ASSERT_EQ(r.get_chars(u"COUNT", chars, 6), nw::kOk);
  EXPECT_EQ(std::u16string(chars, 6), u"-2    ");
  ASSERT_EQ(r.set_chars(u"NAME", u" -17"), nw::kOk);
  ASSERT_EQ(r.get_int(u"NAME", &count), nw::kOk);
  EXPECT_EQ(count, -17);
  ASSERT_EQ(r.set_chars(u"NAME", u""), nw::kOk);
  ASSERT_EQ(r.get_int(u"NAME", &count), nw::kOk);  // blank is 0
  EXPECT_EQ(count, 0);
  // Characters into an integer as digits, into raw bytes as hexadecimal.
  ASSERT_EQ(r.set_chars(u"COUNT", u" 42 "), nw::kOk);
  ASSERT_EQ(r.get_int(u"COUNT", &count), nw::kOk);
  EXPECT_EQ(count, 42);
  ASSERT_EQ(r.set_chars(u"RAW", u"aF"), nw::kOk);
  ASSERT_EQ(r.get_bytes(u"RAW", bytes, 2), nw::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 2), std::string("\xaf\0", 2));
}

TEST(NwRecord, WrongNamesTypesAndSizesAreRefused) {
  Sample r;
  ASSERT_EQ(r.set_chars(u"NAME", u"abcd"), nw::kOk);
  char16_t chars[3];
  unsigned char bytes[1];
  std::int32_t number = 0;
  struct Case {
    const char* name;
    nw::Rc expected;
    nw::Rc got;
  };
  const Case cases[] = {
      {"unknown name", nw::kInvalidParameter, r.set_chars(u"name", u"x")},
      {"longer name", nw::kInvalidParameter, r.set_chars(u"NAMES", u"x")},
      {"shorter name", nw::kInvalidParameter, r.set_chars(u"NAM", u"x")},
      {"chars into bytes, not hexadecimal", nw::kConversionFailure, r.set_chars(u"RAW", u"x")},
      {"odd hexadecimal digits", nw::kConversionFailure, r.set_chars(u"RAW", u"abc")},
      {"hexadecimal digits too many", nw::kBufferTooSmall, r.set_chars(u"RAW", u"000102")},
      {"no number into an integer", nw::kConversionFailure, r.set_chars(u"COUNT", u"1x")},
      {"integer of chars", nw::kConversionFailure, r.get_int(u"NAME", &number)},
      {"too long", nw::kBufferTooSmall, r.set_chars(u"NAME", u"abcde")},
      {"buffer too short", nw::kBufferTooSmall, r.get_chars(u"NAME", chars, 3)},
      {"buffer too short for the integer's digits", nw::kBufferTooSmall,
       r.get_chars(u"COUNT", chars, 0)},
      {"raw bytes as characters", nw::kConversionFailure, r.get_chars(u"RAW", chars, 3)},
      {"bytes buffer too short", nw::kBufferTooSmall, r.get_bytes(u"RAW", bytes, 1)},
      {"bytes too long", nw::kBufferTooSmall, r.set_bytes(u"RAW", "abc", 3)},
      {"not Windows-1252", nw::kConversionFailure, r.set_chars(u"NAME", u"\u0100")},
      {"not Windows-1252 past the field", nw::kConversionFailure,
       r.set_chars(u"NAME", u"ab    \u0100")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(r.bytes().substr(0, 4), "abcd");  // no refused write changed it
}

TEST(NwLayout, NamesMatchByTheirCharactersInEitherForm) {
  const NwLayout layout = make_layout({{"A\xE9", wire::ValueKind::chars, 1, 0},
                                       {"\x80X", wire::ValueKind::chars, 1, 1},
                                       {"AB", wire::ValueKind::chars, 1, 2}},
                                      3);
  struct Case {
    std::u16string_view name;
    const char* found;  // null: none
  };
  const Case cases[] = {{u"A\u00E9", "A\xE9"}, {u"\u20ACX", "\x80X"}, {u"AB", "AB"},
                        {u"\u0080X", nullptr}, {u"A\u01E9", nullptr}, {u"A", nullptr},
                        {u"", nullptr}};
  for (const Case& c : cases) {
    const NwField* f = layout.find(c.name);
    if (c.found == nullptr) {
      EXPECT_EQ(f, nullptr) << c.name.size();
      continue;
    }
    ASSERT_NE(f, nullptr) << c.found;
    EXPECT_EQ(f->name, c.found);
    EXPECT_EQ(layout.find(std::string_view(c.found)), f);
  }
}

TEST(NwLayout, EveryFieldOfAWideRecordIsFoundAndTheFirstOfTwoOfOneName) {
  std::vector<NwField> fields;
  for (std::uint32_t i = 0; i < 60; ++i) {
    fields.push_back({"F" + std::to_string(i), wire::ValueKind::chars, 1, i});
  }
  fields.push_back({"F7", wire::ValueKind::bytes, 1, 60});
  const NwLayout layout = make_layout(fields, 61);
  for (std::uint32_t i = 0; i < 60; ++i) {
    const std::string name = "F" + std::to_string(i);
    const std::u16string wide(name.begin(), name.end());
    const NwField* f = layout.find(wide);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(f->offset, i) << name;
  }
  EXPECT_EQ(layout.find(u"F60"), nullptr);
  EXPECT_EQ(layout.find(u"F"), nullptr);
  EXPECT_EQ(NwLayout().find(u"F1"), nullptr);  // no fields at all
}

std::shared_ptr<const NwInterface> sample_interface() {
  auto d = std::make_shared<wire::FunctionDescription>();
  d->found = true;
  d->function = "F";
  d->parameters = {{"IN", wire::Direction::sent, wire::ValueKind::chars, 3},
                   {"OUT", wire::Direction::received, wire::ValueKind::integer, 4}};
  d->tables = {{"T", 3, {{"A", wire::ValueKind::chars, 1, 0}, {"B", wire::ValueKind::chars, 2, 1}}},
               {"U", 0, {}}};
  return make_interface(d);
}

TEST(NwContainers, FunctionsTablesAndRowsLiveAndDieTogether) {
  NwFunction* f = create_function(sample_interface());
  ASSERT_TRUE(nw_data_alive(f));
  EXPECT_EQ(live_function(f), f);
  EXPECT_EQ(f->bytes, std::string("   \0\0\0\0", 7));
  NwTable* t = table_of(*f, u"T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(live_table(t), t);
  EXPECT_EQ(live_function(t), nullptr);
  EXPECT_EQ(live_table(f), nullptr);
  EXPECT_EQ(table_of(*f, u"IN"), nullptr);
  NwRecord record;
  NwFailure failure;
  EXPECT_FALSE(record_of(t, record, failure));
  EXPECT_EQ(failure.code, nw::kTableMoveEof);

  append_row(*t);
  NwRow* first = row_handle(*t, 0);
  ASSERT_TRUE(nw_data_alive(first));
  ASSERT_TRUE(record_of(first, record, failure));
  ASSERT_EQ(set_chars(record, *t->row->find("B"), u"xy").code, nw::kOk);
  EXPECT_EQ(t->bytes, " xy");
  append_row(*t);
  EXPECT_EQ(t->current, 1u);
  EXPECT_EQ(row_handle(*t, 0), first);  // a row keeps its handle while the table grows
  EXPECT_EQ(t->bytes, " xy   ");

  replace_rows(*t, "abcdefgh", 2);
  ASSERT_EQ(t->count, 2u);
  EXPECT_EQ(t->current, 0u);
  ASSERT_TRUE(record_of(t, record, failure));
  EXPECT_EQ(std::string(record.bytes, 3), "abc");
  NwRow* second = row_handle(*t, 1);
  EXPECT_TRUE(nw_data_alive(second));
  ASSERT_TRUE(record_of(second, record, failure));
  EXPECT_EQ(std::string(record.bytes, 3), "def");
  replace_rows(*t, "xyz", 5);  // as many rows as there are whole
  EXPECT_EQ(t->count, 1u);
  EXPECT_EQ(t->bytes, "xyz");
  NwTable* empty = table_of(*f, u"U");
  replace_rows(*empty, " ", 1);  // rows of no bytes: none taken
  EXPECT_EQ(empty->count, 0u);

  destroy_function(f);
  EXPECT_FALSE(nw_data_alive(f));
  EXPECT_FALSE(nw_data_alive(t));
  EXPECT_FALSE(nw_data_alive(second));
  EXPECT_FALSE(record_of(t, record, failure));
  EXPECT_EQ(failure.code, nw::kInvalidHandle);
}

TEST(NwContainers, OnlyHandlesOfLiveContainersAtTheirPlacesAreLive) {
  NwFunction* f = create_function(sample_interface());
  NwTable* t = table_of(*f, u"T");
  for (int i = 0; i < 40; ++i) append_row(*t);  // more than one block of handles
  NwRow* last = row_handle(*t, 39);
  NwRow* first = row_handle(*t, 0);
  EXPECT_TRUE(nw_data_alive(last));
  EXPECT_TRUE(nw_data_alive(first));
  EXPECT_EQ(last->index, 39u);
  // A pointer into a container but not at one, a row past the table's end,
  // and anything of no container are not live.
  auto* inside = reinterpret_cast<nw::Data*>(reinterpret_cast<char*>(f) + 8);
  auto* between = reinterpret_cast<nw::Data*>(reinterpret_cast<char*>(first) + 4);
  nw::Data* beyond = row_handle(*t, 40);
  nw::Data stranger(nw::Data::Kind::function);
  EXPECT_FALSE(nw_data_alive(inside));
  EXPECT_FALSE(nw_data_alive(between));
  EXPECT_FALSE(nw_data_alive(beyond));
  EXPECT_FALSE(nw_data_alive(&stranger));
  EXPECT_FALSE(nw_data_alive(nullptr));
  append_row(*t);
  EXPECT_TRUE(nw_data_alive(beyond));  // the row is there now
  // Rows replaced take their handles with them.
  replace_rows(*t, "abc", 1);
  EXPECT_EQ(live_table(t), t);
  destroy_function(f);
}

}  // namespace

}  // namespace standin
