#include "output/document.h"

#include <gtest/gtest.h>

#include "run/command_line.h"

namespace {

struct DialectCase {
  const char* dialect;
  const char* document;  // header, text "T", footer
};

class DocumentTest : public ::testing::Test {
 protected:
  void TearDown() override {
    output_dialect = "EXEXML";
    param_upper.clear();
    output_buffer.clear();
  }
};

TEST_F(DocumentTest, FramesEachDialect) {
  const DialectCase cases[] = {
      {"EXEXML", "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {"Quillon", "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {"Plinset", "\n<Prtg>\n\n<Text>T</Text>\n\n</Prtg>\n"},
      {"Brackett", "\n# T\n"},
      {"Vestral", "\n# T\n"},
  };
  for (const DialectCase& c : cases) {
    output_dialect = c.dialect;
    output_buffer = "left over";
    doc_header();
    doc_text_open();
    append_text("T");
    doc_text_close();
    doc_footer();
    EXPECT_EQ(output_buffer, c.document) << c.dialect;
  }
}

TEST_F(DocumentTest, VestralChannelSelectionDiscardsHeaderAndText) {
  output_dialect = "Vestral";
  param_upper = "X CH=2";
  doc_header();
  doc_text_open();
  append_text("text");
  doc_text_close();
  doc_footer();
  EXPECT_EQ(output_buffer, "\n");
}

TEST_F(DocumentTest, ErrorDocumentHasTheMonitorsFormInEveryDialect) {
  for (const char* dialect : {"EXEXML", "Brackett", "Vestral"}) {
    output_dialect = dialect;
    output_buffer = "old";
    build_error_document("Error 1011: RFC-Open for PRD failed !");
    EXPECT_EQ(output_buffer,
              "<Prtg>\n<Error>1</Error>\n<Text>Error 1011: RFC-Open for PRD failed !</Text>\n"
              "</Prtg>\n");
  }
  build_error_document("");
  EXPECT_EQ(output_buffer, "<Prtg>\n<Error>1</Error>\n<Text></Text>\n</Prtg>\n");
}

TEST_F(DocumentTest, VariableTextCannotBreakTheXml) {
  build_error_document("a<b>&c\r\n\x01\x7f\td\xe4");
  EXPECT_EQ(output_buffer,
            "<Prtg>\n<Error>1</Error>\n<Text>a&lt;b&gt;&amp;c????\td\xe4</Text>\n</Prtg>\n");
  output_dialect = "Brackett";
  output_buffer.clear();
  append_text("a<b&");
  EXPECT_EQ(output_buffer, "a<b&");
}

TEST(DialectNamed, AcceptsTheFiveNamesInAnyCase) {
  EXPECT_EQ(dialect_named("exexml"), "EXEXML");
  EXPECT_EQ(dialect_named("BRACKETT"), "Brackett");
  EXPECT_EQ(dialect_named("vEsTrAl"), "Vestral");
  EXPECT_EQ(dialect_named("Quillon"), "Quillon");
  EXPECT_EQ(dialect_named("plinset"), "Plinset");
  EXPECT_EQ(dialect_named(""), "");
  EXPECT_EQ(dialect_named("EXEXM"), "");
  EXPECT_EQ(dialect_named("EXEXMLX"), "");
}

}  // namespace
