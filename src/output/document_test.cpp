/*
 * Checks the documents a run writes, comparing whole strings, so that a change of one line end or
 * entity shows. The tests drive a Document through its calls, with header() first where leftovers
 * matter and footer() last, then read the result with text(). The XML and line dialects write as
 * the calls come, while ScriptV2 holds text and channels back until footer(). Further tests cover
 * the error documents with their exit statuses, and the lookup of a dialect by name.
 */
#include "output/document.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

// The expected string is the whole output of header to footer for a run with no channels, so the
// blank lines between the elements count too.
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
    // Text appended before header() must not reach the output: no expected document contains "left
    // over", so header() has to drop what the document holds by then.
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
  // The second member of the form is the channel selection, here 2; the other tests of the line
  // dialects leave it at std::nullopt and get their text.
  Document document(DocumentForm{Dialect::kVestral, 2});
  document.header();
  document.text_open();
  document.append_text("text");
  document.text_close();
  document.footer();
  // Without a selection the same calls give "\n# T\n" for a text of "T"; here the "# " line is
  // gone and a single line end remains.
  EXPECT_EQ(document.text(), "\n");
}

TEST(Document, ErrorDocumentHasTheMonitorsForm) {
  EXPECT_EQ(error_document("Error 1011: RFC-Open for PRD failed !"),
            "<Prtg>\n<Error>1</Error>\n<Text>Error 1011: RFC-Open for PRD failed !</Text>\n"
            "</Prtg>\n");
  // An empty message still gets its Text element, so the document keeps its form.
  EXPECT_EQ(error_document(""), "<Prtg>\n<Error>1</Error>\n<Text></Text>\n</Prtg>\n");
}

TEST(Document, VariableTextCannotBreakTheXml) {
  // CR, LF, 0x01 and 0x7F give the four question marks, one per byte; TAB passes through, and 0xE4
  // becomes the two bytes C3 A4.
  EXPECT_EQ(error_document("a<b>&c\r\n\x01\x7f\td\xe4"),
            "<Prtg>\n<Error>1</Error>\n<Text>a&lt;b&gt;&amp;c????\td\xc3\xa4</Text>\n</Prtg>\n");
  for (const Dialect d : {Dialect::kExexml, Dialect::kQuillon, Dialect::kPlinset}) {
    Document xml(DocumentForm{d, std::nullopt});
    // Read as Windows-1252, 0xE4 and 0x81 are two separate characters: the first becomes C3 A4,
    // the second is undefined and becomes "?".
    xml.append_text("a<b&\xe4\x81");
    // Name and unit go through the same conversion as the text: 0xFC in the name becomes C3 BC,
    // and the unit byte 0x80 becomes the euro sign, written as a CustomUnit.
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

TEST(Document, ScriptV2CollectsTextAndChannelsIntoOneJsonDocument) {
  struct Case {
    ChannelIds ids;
    const char* unit;
    std::uint32_t first_id;
    const char* kind;
  };
  // The unit decides both kind and id range: an empty unit gives counts from 10, "PerCent" gives
  // percent values from 20.
  const Case cases[] = {
      {ChannelIds::kByClass, "", 10, "count"},
      {ChannelIds::kByClass, "PerCent", 20, "percent"},
  };
  for (const Case& c : cases) {
    // The channel selection of 2 is set on purpose: the seven channels and the message must still
    // come out, unlike in the Vestral test above.
    Document document(DocumentForm{Dialect::kScriptV2, 2, c.ids});
    document.append_fixed("left over");
    document.header();
    document.text_open();
    document.append_fixed("(");
    document.append_text("Pr\xfc\"f\x01");
    document.append_fixed(") Work");
    document.text_close();
    std::string channels;
    // Seven channels take the ids 10 to 16 or 20 to 26 in the order they are written; the values
    // 0, 3, 6 up to 18 tell them apart.
    for (std::uint32_t i = 0; i < 7; ++i) {
      const std::string name = "C" + std::to_string(i);
      document.write_channel("", name, std::to_string(i * 3), c.unit);
      if (i > 0) channels += ",";
      channels += "{\"id\":" + std::to_string(c.first_id + i) + ",\"name\":\"" + name +
                  "\",\"type\":\"integer\",\"kind\":\"" + c.kind +
                  "\",\"value\":" + std::to_string(i * 3) + "}";
    }
    // Nothing is written before the footer; "CH=" selects nothing here.
    EXPECT_EQ(document.text(), "");
    document.footer();
    EXPECT_EQ(document.text(),
              "{\"version\":2,\"status\":\"ok\",\"message\":\"(Pr\xc3\xbc\\\"f\\u0001) "
              "Work\",\"channels\":[" +
                  channels + "]}\n")
        << c.unit;
  }
}

TEST(Document, ScriptV2NamesIdsByTheChannelNameAndTakesTheStatus) {
  Document document(DocumentForm{Dialect::kScriptV2, std::nullopt, ChannelIds::kByName});
  // The channels are written before the text here, yet the message comes first in the document,
  // because footer() puts the parts in their fixed order.
  document.write_channel("QAS.P00", "QAS.P00", "1", "");
  document.write_channel("PRD.P00", "PRD.P00", "3", "PerCent");
  // The status may be set after the channels, as it is written with the rest at the end; without
  // this call the document says "ok", as the test above shows.
  document.set_status(ScriptV2Status::kWarning);
  document.text_open();
  document.append_text("(***) S");
  document.text_close();
  document.footer();
  EXPECT_EQ(document.text(),
            "{\"version\":2,\"status\":\"warning\",\"message\":\"(***) S\",\"channels\":["
            "{\"id\":1764414150,\"name\":\"QAS.P00\",\"type\":\"integer\",\"kind\":\"count\","
            "\"value\":1},"
            "{\"id\":1954801919,\"name\":\"PRD.P00\",\"type\":\"integer\",\"kind\":\"percent\","
            "\"value\":3}]}\n");
}

TEST(ErrorDocument, InTheRunsDialect) {
  // The status carries two forms of one message: a plain one with "?" for the omega, and a UTF-8
  // one that keeps it. The ScriptV2 check below expects the omega, so the UTF-8 form must win.
  const Status path_failure = Status::Error("Error 1010: in C:\\Sensor ?\\")
                                  .with_utf8_message("Error 1010: in C:\\Sensor \xce\xa9\\");
  for (const Dialect d : {Dialect::kExexml, Dialect::kQuillon, Dialect::kBrackett,
                          Dialect::kVestral, Dialect::kPlinset}) {
    // The line dialects are in this list as well: their errors come out in the same XML form as
    // error_document() without a dialect.
    EXPECT_EQ(error_document(d, "a<\xe4"), error_document("a<\xe4")) << dialect_name(d);
    EXPECT_EQ(error_document(d, path_failure), error_document(path_failure)) << dialect_name(d);
    EXPECT_EQ(error_exit_status(d), ExitStatus::kError) << dialect_name(d);
  }
  EXPECT_EQ(error_document(Dialect::kScriptV2, "a<\"\xe4\n"),
            "{\"version\":2,\"status\":\"error\",\"message\":\"a<\\\"\xc3\xa4\\u000a\"}\n");
  EXPECT_EQ(error_document(Dialect::kScriptV2, path_failure),
            "{\"version\":2,\"status\":\"error\",\"message\":\"Error 1010: in "
            "C:\\\\Sensor \xce\xa9\\\\\"}\n");
  // An error in ScriptV2 exits with kResult instead of kError; the document's own "status" member
  // tells of the failure.
  EXPECT_EQ(error_exit_status(Dialect::kScriptV2), ExitStatus::kResult);
}

TEST(DialectNamed, AcceptsTheSixNamesInAnyCase) {
  EXPECT_EQ(dialect_named("exexml"), Dialect::kExexml);
  EXPECT_EQ(dialect_named("BRACKETT"), Dialect::kBrackett);
  EXPECT_EQ(dialect_named("vEsTrAl"), Dialect::kVestral);
  EXPECT_EQ(dialect_named("Quillon"), Dialect::kQuillon);
  EXPECT_EQ(dialect_named("plinset"), Dialect::kPlinset);
  EXPECT_EQ(dialect_named("scriptv2"), Dialect::kScriptV2);
  EXPECT_EQ(dialect_named("SCRIPTV2"), Dialect::kScriptV2);
  // Names one character short or one too long must find nothing, so neither a prefix nor a longer
  // name matches.
  EXPECT_EQ(dialect_named("ScriptV"), std::nullopt);
  EXPECT_EQ(dialect_named(""), std::nullopt);
  EXPECT_EQ(dialect_named("EXEXM"), std::nullopt);
  EXPECT_EQ(dialect_named("EXEXMLX"), std::nullopt);
  for (const Dialect d : {Dialect::kExexml, Dialect::kQuillon, Dialect::kBrackett,
                          Dialect::kVestral, Dialect::kPlinset, Dialect::kScriptV2}) {
    // Going from dialect to name and back ties the two functions together: a name changed in only
    // one of them fails here.
    EXPECT_EQ(dialect_named(dialect_name(d)), d);
  }
}

}  // namespace

}  // namespace velotrix
