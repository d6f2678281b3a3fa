#include "output/document.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

struct DialectCase {
  Dialect dialect;
  const char* document;  // header, text "T", footer
};

TEST(Document, FramesEachDialect) {
  const DialectCase cases[] = {
      {Dialect::kExexml, "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {Dialect::kQuillon, "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {Dialect::kPlinset, "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {Dialect::kBrackett, "\n# T\n"},
      {Dialect::kVestral, "\n# T\n"},
  };
  for (const DialectCase& c : cases) {
    Document document(DocumentForm{c.dialect, std::nullopt});
    document.append_fixed("left over");
    document.header();
    document.text_open();
    document.append_text("T");
    document.text_close();
    document.footer();
    EXPECT_EQ(document.text(), c.document) << dialect_name(c.dialect);
  }
}

TEST(Document, VestralChannelSelectionDiscardsHeaderAndText) {
  Document document(DocumentForm{Dialect::kVestral, 2});
  document.header();
  document.text_open();
  document.append_text("text");
  document.text_close();
  document.footer();
  EXPECT_EQ(document.text(), "\n");
}

TEST(Document, ErrorDocumentHasTheMonitorsForm) {
  EXPECT_EQ(error_document("Error 1011: RFC-Open for PRD failed !"),
            "<Prtg>\n<Error>1</Error>\n<Text>Error 1011: RFC-Open for PRD failed !</Text>\n"
            "</Prtg>\n");
  EXPECT_EQ(error_document(""), "<Prtg>\n<Error>1</Error>\n<Text></Text>\n</Prtg>\n");
}

TEST(Document, VariableTextCannotBreakTheXml) {
  EXPECT_EQ(error_document("a<b>&c\r\n\x01\x7f\td\xe4"),
            "<Prtg>\n<Error>1</Error>\n<Text>a&lt;b&gt;&amp;c????\td\xc3\xa4</Text>\n</Prtg>\n");
  for (const Dialect d : {Dialect::kExexml, Dialect::kQuillon, Dialect::kPlinset}) {
    Document xml(DocumentForm{d, std::nullopt});
    xml.append_text("a<b&\xe4\x81");
    xml.write_channel("", "K\xfchl", "1", "\x80");
    EXPECT_EQ(xml.text(),
              "a&lt;b&amp;\xc3\xa4?\n<Result><Channel>K\xc3\xbchl</Channel>\n<Unit>Custom</Unit>"
              "\n<CustomUnit>\xe2\x82\xac</CustomUnit>\n<Value>1</Value></Result>\n")
        << dialect_name(d);
  }
  // The line dialects write the bytes as they are.
  for (const Dialect d : {Dialect::kBrackett, Dialect::kVestral}) {
    Document lines(DocumentForm{d, std::nullopt});
    lines.append_text("a<b&\xe4\x81");
    EXPECT_EQ(lines.text(), "a<b&\xe4\x81") << dialect_name(d);
  }
}

TEST(DialectNamed, AcceptsTheFiveNamesInAnyCase) {
  EXPECT_EQ(dialect_named("exexml"), Dialect::kExexml);
  EXPECT_EQ(dialect_named("BRACKETT"), Dialect::kBrackett);
  EXPECT_EQ(dialect_named("vEsTrAl"), Dialect::kVestral);
  EXPECT_EQ(dialect_named("Quillon"), Dialect::kQuillon);
  EXPECT_EQ(dialect_named("plinset"), Dialect::kPlinset);
  EXPECT_EQ(dialect_named(""), std::nullopt);
  EXPECT_EQ(dialect_named("EXEXM"), std::nullopt);
  EXPECT_EQ(dialect_named("EXEXMLX"), std::nullopt);
  for (const Dialect d : {Dialect::kExexml, Dialect::kQuillon, Dialect::kBrackett,
                          Dialect::kVestral, Dialect::kPlinset}) {
    EXPECT_EQ(dialect_named(dialect_name(d)), d);
  }
}

}  // namespace

}  // namespace velotrix
