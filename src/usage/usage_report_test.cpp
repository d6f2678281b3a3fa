#include "usage/usage_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/parameters.h"
#include "diag/run_files.h"
#include "output/document.h"
#include "usage/wp_list.h"

namespace velotrix {

namespace {

// The work-process table of the call, whose used fields the rows hold.
const CallTable& wp_table() {
  static const CallTable table = sxmi_xmb_wp_list_read("MONITOR").tables.back();
  return table;
}

// The length of the field `name` of the rows.
std::size_t field_length(std::string_view name) {
  for (const RowField& field : wp_table().fields) {
    if (field.name == name) return field.length;
  }
  return 0;
}

// A WPLISTNMS row as it comes back: the values of the three fields the
// tally reads, each cut or blank-filled to its field's length.
CallRow wp_row(std::string_view type, std::string_view client, std::string_view user) {
  const CallTable& table = wp_table();
  CallRow row(table.columns());
  for (const auto& [name, value] :
       {std::pair{"WP_TYP", type}, std::pair{"WP_MANDT", client}, std::pair{"WP_BNAME", user}}) {
    row.at(table.column(name)) = blank_filled(value, field_length(name));
  }
  return row;
}

// The fields of a row the tally reads, by their columns.
WpFields fields_of(const CallRow& row) {
  const CallTable& table = wp_table();
  return {row_value(row, table.column("WP_TYP")), row_value(row, table.column("WP_MANDT")),
          row_value(row, table.column("WP_BNAME"))};
}

WpCounts tally(const std::vector<CallRow>& rows, bool client_selected, std::string_view client) {
  WpCounts counts{};
  const std::optional<std::string> selected =
      client_selected ? std::optional<std::string>(client) : std::nullopt;
  for (const CallRow& row : rows) tally_wp_process(fields_of(row), selected, &counts);
  return counts;
}

// The usage options a parameter text gives, as the run builds them.
UsageOptions options_of(const Parameters& parameters) {
  UsageOptions options;
  options.percent = parameters.percent;
  options.client = parameters.client_filter;
  return options;
}

void add_rows(std::vector<CallRow>* rows, int count, std::string_view type, std::string_view client,
              std::string_view user) {
  for (int i = 0; i < count; ++i) rows->push_back(wp_row(type, client, user));
}

// The worked example: 10 Dialog rows, 3 in use (2 by client 100), 3 idle
// Batch rows, 1 Enqueue row in use by another client.
std::vector<CallRow> example_rows() {
  std::vector<CallRow> rows;
  add_rows(&rows, 2, "DIA", "100", "SMITH");
  add_rows(&rows, 1, "DIA", "200", "JONES");
  add_rows(&rows, 7, "DIA", "100", "");
  add_rows(&rows, 3, "BTC", "100", "");
  add_rows(&rows, 1, "ENQ", "300", "BATCHUSER");
  return rows;
}

TEST(WpClass, ByTypeInAnyCase) {
  struct ClassCase {
    const char* type;
    std::size_t wp_class;
  };
  const ClassCase cases[] = {
      {"DIA", 0}, {"dia", 0}, {"Btc", 1}, {"ENQ", 2}, {"UPD", 3},  {"up2", 4},
      {"SPO", 5}, {"   ", 6}, {"", 6},    {"DI", 6},  {"DIA ", 0}, {"XYZ", 6},
      {"UP", 6},  {"BGD", 1}, {"bgd", 1}, {"BG", 6},  {"BGDX", 1},
  };
  for (const ClassCase& c : cases) EXPECT_EQ(wp_class_of(c.type), c.wp_class) << c.type;
}

TEST(TallyWpRow, CountsTotalBusyAndClientBusy) {
  const WpCounts counts = tally(example_rows(), true, "100");
  EXPECT_EQ(counts[0].total, 10u);
  EXPECT_EQ(counts[0].busy, 3u);
  EXPECT_EQ(counts[0].client_busy, 2u);
  EXPECT_EQ(counts[1].total, 3u);
  EXPECT_EQ(counts[1].busy, 0u);
  EXPECT_EQ(counts[2].total, 1u);
  EXPECT_EQ(counts[2].busy, 1u);
  EXPECT_EQ(counts[2].client_busy, 0u);
  for (std::size_t i = 3; i < kWpClasses; ++i) EXPECT_EQ(counts[i].total, 0u) << i;
}

TEST(TallyWpRow, EdgeCasesOfTypeUserAndClient) {
  std::vector<CallRow> rows;
  add_rows(&rows, 1, "dia", "100", "LOW");           // lower-case type is Dialog
  add_rows(&rows, 1, "   ", "100", "BLANK");         // blank type is Other
  add_rows(&rows, 1, "DIA", "100", "            ");  // twelve blanks: idle
  add_rows(&rows, 1, "DIA", "100", "  LEAD");        // leading blanks: in use
  add_rows(&rows, 1, "DIA", "10 ", "NEAR");          // "10 " is not client 100
  const WpCounts counts = tally(rows, true, "100");
  EXPECT_EQ(counts[0].total, 4u);
  EXPECT_EQ(counts[0].busy, 3u);
  EXPECT_EQ(counts[0].client_busy, 2u);
  EXPECT_EQ(counts[6].total, 1u);
  EXPECT_EQ(counts[6].busy, 1u);
  EXPECT_EQ(counts[6].client_busy, 1u);

  // Without "CLIENT=" no row belongs to a client; an empty filter (CLIENT=
  // at the end of the parameters) and a short one match no row either.
  for (const auto& [selected, client] :
       {std::pair{false, "100"}, std::pair{true, ""}, std::pair{true, "10"}}) {
    const WpCounts other = tally(rows, selected, client);
    EXPECT_EQ(other[0].busy, 3u);
    EXPECT_EQ(other[0].client_busy, 0u) << client;
    EXPECT_EQ(other[6].client_busy, 0u) << client;
  }
}

TEST(TallyWpRow, RowsOfOtherClientsNeverCountWhateverTheOrder) {
  std::vector<CallRow> rows;
  add_rows(&rows, 1, "BTC", "200", "A");
  add_rows(&rows, 1, "BTC", "100", "B");
  add_rows(&rows, 1, "BTC", "200", "C");
  const WpCounts counts = tally(rows, true, "100");
  EXPECT_EQ(counts[1].client_busy, 1u);
  EXPECT_EQ(counts[1].busy, 3u);
}

// A connection that answers the work-process list with rows of its own,
// or fails.
class WpListConnection : public RfcConnection {
 public:
  WpListConnection(std::vector<CallRow> rows, std::optional<RfcFailure> failure)
      : rows_(std::move(rows)), failure_(std::move(failure)) {}
  unsigned number() const override { return 1; }
  CallOutcome call(FunctionCall& call, CallProgress&) override {
    asked = call;
    if (!failure_.has_value()) call.tables.back().rows = rows_;
    return {failure_};
  }

  FunctionCall asked;

 private:
  std::vector<CallRow> rows_;
  std::optional<RfcFailure> failure_;
};

// The usage step tallies the rows of the answer by the columns of the
// fields it reads; a failed call leaves the counts as they were.
TEST(ReadWpUsage, TalliesTheRowsOfTheAnswer) {
  TraceLog log(false, "Velotrix.Log", "Velotrix.Log.1");
  const RunFiles files;
  const XmiSession session{"XMB", "0.1"};
  auto answering = std::make_unique<WpListConnection>(example_rows(), std::nullopt);
  WpListConnection* asked = answering.get();
  Connection connection(std::move(answering), ConnectionRecords{&log, &files, false, "PRD"}, "");
  WpCounts counts{};
  const StepResult read =
      read_wp_usage(&connection, "MONITOR", session, std::string("100"), &counts);
  ASSERT_TRUE(read.ok());
  const WpCounts expected = tally(example_rows(), true, "100");
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    EXPECT_EQ(counts[i].total, expected[i].total) << i;
    EXPECT_EQ(counts[i].busy, expected[i].busy) << i;
    EXPECT_EQ(counts[i].client_busy, expected[i].client_busy) << i;
  }
  EXPECT_EQ(counts[0].total, 10u);
  EXPECT_EQ(counts[0].client_busy, 2u);
  EXPECT_EQ(asked->asked.function, "SXMI_XMB_WP_LIST_READ");
  ASSERT_FALSE(asked->asked.exporting.empty());
  EXPECT_EQ(asked->asked.exporting[0].text, "MONITOR         ");

  struct FailureCase {
    FailureKind kind;
    const char* exception;
    const char* text;
  };
  const FailureCase cases[] = {
      {FailureKind::kRejected, "", "RFC Failure raised..."},
      {FailureKind::kAbapException, "NOT_LOGGED_ON", "Exception.: XMB - NOT_LOGGED_ON"},
      {FailureKind::kSystemException, "SYSTEM_FAILURE", "System exception raised..."},
      {FailureKind::kOtherCode, "", "Other Failure raised..."},
  };
  for (const FailureCase& c : cases) {
    RfcFailure failure;
    failure.kind = c.kind;
    failure.step = FailedStep::kReceive;
    failure.exception = c.exception;
    Connection failing(std::make_unique<WpListConnection>(example_rows(), failure),
                       ConnectionRecords{&log, &files, false, "PRD"}, "");
    WpCounts kept{};
    kept[6].total = 9;
    const StepResult result = read_wp_usage(&failing, "MONITOR", session, std::nullopt, &kept);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.text.message(), c.text);
    EXPECT_EQ(result.failure->kind, c.kind) << c.text;
    EXPECT_EQ(kept[6].total, 9u) << c.text;
    EXPECT_EQ(kept[0].total, 0u) << c.text;
  }
}

// Composes the document for `rows` under the given parameters.
std::string compose(const std::vector<CallRow>& rows, std::string_view text,
                    std::string_view destination = "PRD", Dialect dialect = Dialect::kExexml) {
  const Parameters parameters = parse_parameters(text);
  Document document(DocumentForm{dialect, parameters.selected_channel});
  compose_usage_document(
      tally(rows, parameters.client_filter.has_value(), parameters.client_filter.value_or("")),
      options_of(parameters), destination, &document);
  return document.text();
}

std::string count_channel(const char* name, int value) {
  return std::string("\n<Result><Channel>") + name + "</Channel>\n<Value>" + std::to_string(value) +
         "</Value></Result>\n";
}

std::string percent_channel(const char* name, int value) {
  return std::string("\n<Result><Channel>") + name +
         "</Channel>\n<Unit>Custom</Unit>\n<CustomUnit>PerCent</CustomUnit>\n<Value>" +
         std::to_string(value) + "</Value></Result>\n";
}

TEST(UsageDocument, WorkedExampleWithClient100) {
  EXPECT_EQ(compose(example_rows(), "CLIENT=100"),
            "\n<Prtg>\n\n<Text>(PRD) Work-Procs Client[100]: Dialog=2/3/10, Batch=0/0/3, "
            "EnQueue=0/1/1</Text>\n" +
                count_channel("Used Dialog", 2) + count_channel("Used Batch", 0) +
                count_channel("Used Enqueue", 0) + count_channel("Used Update", 0) +
                count_channel("Used Update2", 0) + count_channel("Used Spool", 0) +
                count_channel("Used Other", 0) + "\n</Prtg>\n");
}

TEST(UsageDocument, WorkedExampleWithPercent) {
  EXPECT_EQ(compose(example_rows(), "PERCENT"),
            "\n<Prtg>\n\n<Text>(PRD) Work-Processes: Dialog=30%, EnQueue=100%</Text>\n" +
                percent_channel("Usage Dialog", 30) + percent_channel("Usage Batch", 0) +
                percent_channel("Usage Enqueue", 100) + percent_channel("Usage Update", 0) +
                percent_channel("Usage Update2", 0) + percent_channel("Usage Spool", 0) +
                percent_channel("Usage Other", 0) + "\n</Prtg>\n");
}

TEST(UsageDocument, CountsWithoutClient) {
  EXPECT_EQ(compose(example_rows(), ""),
            "\n<Prtg>\n\n<Text>(PRD) Work-Processes: Dialog=3/10, Batch=0/3, EnQueue=1/1</Text>\n" +
                count_channel("Used Dialog", 3) + count_channel("Used Batch", 0) +
                count_channel("Used Enqueue", 1) + count_channel("Used Update", 0) +
                count_channel("Used Update2", 0) + count_channel("Used Spool", 0) +
                count_channel("Used Other", 0) + "\n</Prtg>\n");
}

std::string text_element(const std::string& document) {
  const std::size_t open = document.find("<Text>");
  const std::size_t close = document.find("</Text>");
  if (open == std::string::npos || close == std::string::npos) return "(no text element)";
  return document.substr(open + 6, close - open - 6);
}

TEST(UsageDocument, TextLineForms) {
  std::vector<CallRow> thirds;
  add_rows(&thirds, 1, "BTC", "100", "A");
  add_rows(&thirds, 2, "BTC", "100", "");
  add_rows(&thirds, 2, "UPD", "100", "A");
  add_rows(&thirds, 1, "UPD", "100", "");
  add_rows(&thirds, 3, "SPO", "100", "A");
  add_rows(&thirds, 1, "XYZ", "100", "");

  struct TextCase {
    const char* upper;
    std::vector<CallRow> rows;
    const char* text;
  };
  const TextCase cases[] = {
      {"", {}, "(PRD) Work-Processes: "},
      {"CLIENT=100", {}, "(PRD) Work-Procs Client[100]: "},
      {"PERCENT", {}, "(PRD) Work-Processes: "},
      // Percentages are cut, and the first item keeps its own lead-in.
      {"PERCENT", thirds, "(PRD) Work-Processes: , Batch=33%, Update=66%, Spool=100%"},
      {"", thirds, "(PRD) Work-Processes: , Batch=1/3, Update=2/3, Spool=3/3, Other=0/1"},
      // CLIENT= at the very end: no client form, three numbers, no client counted.
      {"X CLIENT=", thirds,
       "(PRD) Work-Processes: , Batch=0/1/3, Update=0/2/3, Spool=0/3/3, Other=0/0/1"},
      {"CLIENT=1,PERCENT", thirds, "(PRD) Work-Processes: , Batch=33%, Update=66%, Spool=100%"},
      {"CLIENT=10", thirds,
       "(PRD) Work-Procs Client[10]: , Batch=0/1/3, Update=0/2/3, Spool=0/3/3, Other=0/0/1"},
      {"CLIENT=<&>", thirds,
       "(PRD) Work-Procs Client[&lt;&amp;&gt;]: , Batch=0/1/3, Update=0/2/3, Spool=0/3/3, "
       "Other=0/0/1"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(text_element(compose(c.rows, c.upper)), c.text) << c.upper;
  }
}

TEST(UsageDocument, AlwaysSevenChannels) {
  const std::string document = compose({}, "");
  std::size_t channels = 0;
  for (std::size_t at = document.find("<Channel>"); at != std::string::npos;
       at = document.find("<Channel>", at + 1)) {
    ++channels;
  }
  EXPECT_EQ(channels, kWpClasses);
  EXPECT_EQ(document.find("<Value>1"), std::string::npos);
}

TEST(UsageDocument, DestinationIsEscapedInXmlAndKeptInLineDialects) {
  EXPECT_EQ(text_element(compose({}, "", "P<&>")), "(P&lt;&amp;&gt;) Work-Processes: ");
  const std::string lines = compose({}, "", "P<&>", Dialect::kBrackett);
  EXPECT_EQ(lines.substr(0, 29), "\n# (P<&>) Work-Processes: \n\nM");
}

TEST(UsageDocument, ItemChannelOfAMultiSystemRun) {
  struct ItemCase {
    const char* upper;
    const char* item;
    std::string printed;
  };
  const ItemCase cases[] = {
      {"", "Used Dialog", "\n<Result><Channel>PRD.P00</Channel>\n<Value>3</Value></Result>\n"},
      {"CLIENT=100", "Used Dialog",
       "\n<Result><Channel>PRD.P00</Channel>\n<Value>2</Value></Result>\n"},
      {"PERCENT", "Usage Enqueue",
       "\n<Result><Channel>PRD.P00</Channel>\n<Unit>Custom</Unit>\n<CustomUnit>PerCent"
       "</CustomUnit>\n<Value>100</Value></Result>\n"},
      {"PERCENT", "Used Dialog", ""},  // a count channel's name in percent form
      {"", "used dialog", ""},         // case counts
      {"", "Used Dialog ", ""},        // blanks count
  };
  for (const ItemCase& c : cases) {
    const Parameters parameters = parse_parameters(c.upper);
    const WpCounts counts = tally(example_rows(), parameters.client_filter.has_value(),
                                  parameters.client_filter.value_or(""));
    Document document(DocumentForm{});
    write_item_channel(counts, options_of(parameters), c.item, "PRD.P00", &document);
    EXPECT_EQ(document.text(), c.printed) << c.upper << " " << c.item;
  }
}

}  // namespace

}  // namespace velotrix
