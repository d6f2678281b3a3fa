#include "xmi/versions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "diag/run_files.h"

namespace velotrix {

namespace {

TEST(XmbVersionOfRow, TakesTheFirstThreeCharactersOfAnXmbRowsVersion) {
  struct RowCase {
    const char* what;
    const char* interface_name;  // 3 characters
    const char* version;         // 10 characters
    const char* recorded;
  };
  const RowCase cases[] = {
      {"XMB 0.1", "XMB", "0.1       ", "0.1"},
      {"version cut to three", "XMB", "1.10      ", "1.1"},
      {"blank version", "XMB", "          ", "   "},
      {"other interface", "XBP", "2.0       ", "old"},
      {"XMB in the version text", "XAL", "  XMB 9.9 ", "  X"},
      {"XMB split by the blank is no match", "AXM", "B.5       ", "old"},
      {"lower-case interface", "xmb", "0.1       ", "old"},
      {"a row without its version", "XMB", "", ""},
      {"a row without its version, of another interface", "XAB", "", "old"},
  };
  for (const RowCase& c : cases) {
    EXPECT_EQ(xmb_version_of_row(c.interface_name, c.version, "old"), c.recorded) << c.what;
  }
}

// A connection that answers SXMI_VERSIONS_GET with rows of its own, or fails.
class VersionsConnection : public RfcConnection {
 public:
  VersionsConnection(std::vector<CallRow> rows, std::optional<RfcFailure> failure)
      : rows_(std::move(rows)), failure_(std::move(failure)) {}
  unsigned number() const override { return 1; }
  CallOutcome call(FunctionCall& call, CallProgress&) override {
    asked = call;
    if (!failure_.has_value()) call.tables.at(0).rows = rows_;
    return {failure_};
  }

  FunctionCall asked;

 private:
  std::vector<CallRow> rows_;
  std::optional<RfcFailure> failure_;
};

// The check reads each row's INTERFACE and VERSION by their columns; the
// last row that names XMB decides, and none leaves the version as it was.
TEST(XmiVersionsCheck, RecordsTheVersionOfTheRowsThatNameXmb) {
  struct CheckCase {
    const char* what;
    std::vector<CallRow> rows;
    const char* recorded;
  };
  const CheckCase cases[] = {
      {"one XMB row among others",
       {{"XBP", "2.0       "}, {"XMB", "0.1       "}, {"XAL", "1.0       "}},
       "0.1"},
      {"the last XMB row", {{"XMB", "0.1       "}, {"XMB", "2.0       "}}, "2.0"},
      {"no XMB row", {{"XBP", "2.0       "}}, "old"},
      {"no row", {}, "old"},
      {"a row without its version", {{"XMB"}}, ""},
  };
  TraceLog log(false, "Velotrix.Log", "Velotrix.Log.1");
  const RunFiles files;
  for (const CheckCase& c : cases) {
    auto answering = std::make_unique<VersionsConnection>(c.rows, std::nullopt);
    VersionsConnection* asked = answering.get();
    Connection connection(std::move(answering), ConnectionRecords{&log, &files, false, "PRD"}, "");
    std::string version = "old";
    const StepResult result = xmi_versions_check(&connection, &version);
    EXPECT_TRUE(result.ok()) << c.what;
    EXPECT_EQ(version, c.recorded) << c.what;
    EXPECT_EQ(asked->asked.function, "SXMI_VERSIONS_GET") << c.what;
    ASSERT_EQ(asked->asked.exporting.size(), 1u) << c.what;
    EXPECT_EQ(asked->asked.exporting[0].text, "*  ") << c.what;
    EXPECT_TRUE(asked->asked.exporting[0].required) << c.what;
  }

  // A failed call records nothing and gives the step's text.
  RfcFailure raised;
  raised.kind = FailureKind::kAbapException;
  raised.step = FailedStep::kReceive;
  raised.exception = "NOT_FOUND";
  Connection connection(
      std::make_unique<VersionsConnection>(std::vector<CallRow>{{"XMB", "0.1       "}}, raised),
      ConnectionRecords{&log, &files, false, "PRD"}, "");
  std::string version = "old";
  const StepResult result = xmi_versions_check(&connection, &version);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.text.code(), ErrorCode::kVersionsException);
  EXPECT_EQ(result.failure->exception, "NOT_FOUND");
  EXPECT_EQ(version, "old");
}

}  // namespace

}  // namespace velotrix
