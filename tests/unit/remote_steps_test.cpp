// The remote steps of a visit over the scripted library: the version check,
// the logon and logoff of the XMI session, and the work-process list with
// its tally.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rfc/connection.h"
#include "support/scripted_library.h"
#include "usage/usage_report.h"
#include "xmi/session.h"
#include "xmi/versions.h"

namespace velotrix {
namespace {

constexpr const char* kHost = "sap01";

// An open connection to the scripted system kHost, as the steps get it. The
// script may change while the connection is open.
struct OpenedSystem {
  explicit OpenedSystem(ScriptedSystem script = {}) {
    library.system(kHost) = std::move(script);
    SystemProfile profile;
    profile.destination = "NO_SUCH_DESTINATION_FILE";
    profile.hostname = kHost;
    connection = open_rfc_connection(&library, profile, {}, &carried,
                                     {&log, &files, false, profile.destination});
  }
  ScriptedSystem& system() { return library.system(kHost); }

  ScriptedLibrary library;
  TraceLog log{false, "Velotrix.Log", "Velotrix.Log.1"};
  RunFiles files;
  CarriedSystemNumber carried;
  Connection connection;
};

enum class Step { kVersions, kLogon, kLogoff, kList };

const char* function_of(Step step) {
  switch (step) {
    case Step::kVersions:
      return "SXMI_VERSIONS_GET";
    case Step::kLogon:
      return "SXMI_LOGON";
    case Step::kLogoff:
      return "SXMI_LOGOFF";
    case Step::kList:
      return "SXMI_XMB_WP_LIST_READ";
  }
  return "";
}

// Each outcome of each step in the step's words; a broken connection and a
// fault of the library's own end the run, whatever the step.
TEST(RemoteSteps, EachOutcomeInTheStepsWords) {
  struct Case {
    Step step;
    const char* version;  // the session's version
    FailureKind kind;
    FailedStep failed_step;
    const char* exception;
    const char* text;
    bool ends_run;
  };
  const Case cases[] = {
      {Step::kVersions, "0.1", FailureKind::kRejected, FailedStep::kSend, "",
       "Error 1014: RFC-Failure raised !", false},
      {Step::kVersions, "0.1", FailureKind::kAbapException, FailedStep::kReceive, "NO_XMI",
       "Error 1012: Exception.: NO_XMI", false},
      {Step::kVersions, "0.1", FailureKind::kSystemException, FailedStep::kReceive, "",
       "Error 1013: Sys-Exception raised !", false},
      {Step::kVersions, "0.1", FailureKind::kOtherCode, FailedStep::kReceive, "",
       "Error 1015: Other Failure raised !", false},
      {Step::kVersions, "0.1", FailureKind::kLogonRefused, FailedStep::kReceive, "",
       "Error 1014: RFC-Failure raised !", false},
      {Step::kVersions, "0.1", FailureKind::kConnectionBroken, FailedStep::kReceive, "",
       "Error 1014: RFC-Failure raised !", true},
      {Step::kVersions, "0.1", FailureKind::kLibraryFault, FailedStep::kCreateTable, "",
       "Error 1014: RFC-Failure raised !", true},

      {Step::kLogon, "0.1", FailureKind::kAbapException, FailedStep::kReceive, "NOT_LOGGED_ON",
       "Exception.: XMB(0.1) NOT_LOGGED_ON", false},
      {Step::kLogon, "   ", FailureKind::kAbapException, FailedStep::kReceive, "INVALID_VERSION",
       "Exception.: XMB(   ) INVALID_VERSION", false},
      {Step::kLogon, "0.1", FailureKind::kRejected, FailedStep::kSend, "", "RFC Failure raised...",
       false},
      {Step::kLogon, "0.1", FailureKind::kSystemException, FailedStep::kReceive, "",
       "System exception raised...", false},
      {Step::kLogon, "0.1", FailureKind::kOtherCode, FailedStep::kReceive, "",
       "Other Failure raised...", false},
      {Step::kLogon, "0.1", FailureKind::kConnectionBroken, FailedStep::kSend, "",
       "RFC Failure raised...", true},
      {Step::kLogon, "0.1", FailureKind::kLibraryFault, FailedStep::kInLibrary, "",
       "RFC Failure raised...", true},

      {Step::kLogoff, "0.1", FailureKind::kAbapException, FailedStep::kReceive, "NOT_LOGGED_ON",
       "Exception.: XMB(0.1) NOT_LOGGED_ON", false},
      // An exception the library could not name.
      {Step::kLogoff, "0.1", FailureKind::kAbapException, FailedStep::kReceive, "",
       "Exception.: XMB(0.1) ", false},
      {Step::kLogoff, "0.1", FailureKind::kRejected, FailedStep::kReceive, "",
       "RFC Failure raised...", false},
      {Step::kLogoff, "0.1", FailureKind::kSystemException, FailedStep::kReceive, "",
       "System exception raised...", false},
      {Step::kLogoff, "0.1", FailureKind::kOtherCode, FailedStep::kReceive, "",
       "Other Failure raised...", false},
      {Step::kLogoff, "0.1", FailureKind::kConnectionBroken, FailedStep::kReceive, "",
       "RFC Failure raised...", true},

      {Step::kList, "0.1", FailureKind::kAbapException, FailedStep::kReceive, "NO_DATA",
       "Exception.: XMB - NO_DATA", false},
      {Step::kList, "0.1", FailureKind::kRejected, FailedStep::kSend, "", "RFC Failure raised...",
       false},
      {Step::kList, "0.1", FailureKind::kSystemException, FailedStep::kReceive, "",
       "System exception raised...", false},
      {Step::kList, "0.1", FailureKind::kOtherCode, FailedStep::kReceive, "",
       "Other Failure raised...", false},
      {Step::kList, "0.1", FailureKind::kConnectionBroken, FailedStep::kReceive, "",
       "RFC Failure raised...", true},
      {Step::kList, "0.1", FailureKind::kLibraryFault, FailedStep::kReadRows, "",
       "RFC Failure raised...", true},
      {Step::kList, "0.1", FailureKind::kLibraryFault, FailedStep::kDeleteTable, "",
       "RFC Failure raised...", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(function_of(c.step)) + " -> " + c.text);
    OpenedSystem opened;
    opened.system().functions[function_of(c.step)] =
        answer_failure(scripted_failure(c.kind, c.failed_step, "partner says no", c.exception));
    Connection* connection = &opened.connection;
    ASSERT_TRUE(connection->is_open());

    const XmiSession session{"XMB", c.version};
    std::string xmb_version = "0.1";
    WpCounts counts{};
    const StepResult result = [&] {
      switch (c.step) {
        case Step::kVersions:
          return xmi_versions_check(connection, &xmb_version);
        case Step::kLogon:
          return xmi_logon(connection, {"COMPANY", "PRODUCT"}, session);
        case Step::kLogoff:
          return xmi_logoff(connection, session);
        case Step::kList:
          break;
      }
      return read_wp_usage(connection, "MONITOR", session, std::nullopt, &counts);
    }();

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.text.message(), c.text);
    EXPECT_EQ(result.ends_run(), c.ends_run);
    // The library's failure goes on with the text, for the verdict and the error block.
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->kind, c.kind);
    EXPECT_EQ(result.failure->step, c.failed_step);
    EXPECT_EQ(result.failure->reason, "partner says no");
    EXPECT_EQ(opened.library.functions_called(), std::vector<std::string>{function_of(c.step)});
  }
}

// The values each step sends: blank-filled to their widths, the ones the
// call cannot do without marked required.
TEST(RemoteSteps, TheValuesEachStepSends) {
  OpenedSystem opened(monitored_system({}));
  Connection* connection = &opened.connection;
  const XmiSession session{"XMB", "0.1"};
  std::string xmb_version(kNoXmbVersion);
  WpCounts counts{};
  EXPECT_TRUE(xmi_versions_check(connection, &xmb_version).ok());
  EXPECT_TRUE(xmi_logon(connection, {"COMPANY", "PRODUCT"}, session).ok());
  EXPECT_TRUE(read_wp_usage(connection, "MONITOR", session, std::nullopt, &counts).ok());
  EXPECT_TRUE(xmi_logoff(connection, session).ok());

  struct Sent {
    const char* name;
    std::string text;
    bool required;
  };
  const std::vector<std::vector<Sent>> expected = {
      {{"INTERFACE", "*  ", true}},
      {{"EXTCOMPANY", "COMPANY         ", true},
       {"EXTPRODUCT", "PRODUCT         ", true},
       {"INTERFACE", "XMB", true},
       {"VERSION", "0.1       ", true}},
      {{"EXTERNAL_USER_NAME", "MONITOR         ", true},
       {"INTERN_RFC_DEST", std::string(32, ' '), false}},
      {{"INTERFACE", "XMB", true}},
  };
  ASSERT_EQ(opened.library.functions_called(),
            (std::vector<std::string>{"SXMI_VERSIONS_GET", "SXMI_LOGON", "SXMI_XMB_WP_LIST_READ",
                                      "SXMI_LOGOFF"}));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RecordedCall& call = opened.library.calls()[i];
    SCOPED_TRACE(call.function);
    ASSERT_EQ(call.exporting.size(), expected[i].size());
    for (std::size_t v = 0; v < expected[i].size(); ++v) {
      EXPECT_EQ(call.exporting[v].name, expected[i][v].name);
      EXPECT_EQ(call.exporting[v].text, expected[i][v].text) << expected[i][v].name;
      EXPECT_EQ(call.exporting[v].required, expected[i][v].required) << expected[i][v].name;
    }
  }
}

// The version check records the version of the last row that names XMB,
// its first three characters; rows that name none, and a failed check,
// leave the version recorded before.
TEST(RemoteSteps, TheVersionCheckRecordsTheXmbVersion) {
  struct Case {
    const char* what;
    std::vector<ScriptedRow> rows;
    bool fails;
    const char* recorded;
  };
  const Case cases[] = {
      {"XMB among other interfaces",
       {{{"INTERFACE", "XAL"}, {"VERSION", "1.0"}}, {{"INTERFACE", "XMB"}, {"VERSION", "0.1"}}},
       false,
       "0.1"},
      {"the last row naming XMB",
       {{{"INTERFACE", "XMB"}, {"VERSION", "0.1"}}, {{"INTERFACE", "XMB"}, {"VERSION", "2.0"}}},
       false,
       "2.0"},
      {"three characters of a longer version",
       {{{"INTERFACE", "XMB"}, {"VERSION", "10.25"}}},
       false,
       "10."},
      {"a short version, blank-filled", {{{"INTERFACE", "XMB"}, {"VERSION", "1"}}}, false, "1  "},
      {"no row names XMB", {{{"INTERFACE", "XAL"}, {"VERSION", "1.0"}}}, false, "9.9"},
      {"no rows", {}, false, "9.9"},
      {"a failed check", {{{"INTERFACE", "XMB"}, {"VERSION", "0.1"}}}, true, "9.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedAnswer answer = answer_rows("VERSIONS", c.rows);
    if (c.fails) answer.failure = scripted_failure(FailureKind::kRejected, FailedStep::kReceive);
    OpenedSystem opened;
    opened.system().functions["SXMI_VERSIONS_GET"] = answer;
    std::string xmb_version = "9.9";
    EXPECT_EQ(xmi_versions_check(&opened.connection, &xmb_version).ok(), !c.fails);
    EXPECT_EQ(xmb_version, c.recorded);
  }
}

ScriptedRow process(const char* type, const char* client, const char* user) {
  // WP_PID and WP_STATUS are in the row, but the tally does not read them.
  return {{"WP_NO", "00"},          {"WP_TYP", type},     {"WP_PID", "4711"},
          {"WP_STATUS", "running"}, {"WP_MANDT", client}, {"WP_BNAME", user}};
}

// The tally reads the type, the client and the user of each row by their
// field names: a process with a user is busy, and with a client selected it
// counts for the client when its client is the one selected.
TEST(WpUsage, TheTallyOfTheListByFieldName) {
  OpenedSystem opened;
  opened.system().functions["SXMI_XMB_WP_LIST_READ"] =
      answer_rows("WP_LIST_NAMES", {
                                       process("DIA", "100", "ANNA"),
                                       process("DIA", "200", "BERT"),
                                       process("DIA", "100", ""),
                                       process("dia", "100", "CARL"),
                                       process("BGD", "100", "BATCHUSER"),
                                       process("BTC", "200", ""),
                                       process("ENQ", "000", ""),
                                       process("UPD", "100", "DORA"),
                                       process("UP2", "", ""),
                                       process("SPO", "200", "SPOOLER"),
                                       process("XYZ", "100", "EVE"),
                                   });
  struct Case {
    std::optional<std::string> client;
    WpCounts counts;
  };
  const Case cases[] = {
      {std::nullopt,
       {{{4, 3, 0}, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}}}},
      {"100", {{{4, 3, 2}, {2, 1, 1}, {1, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}},
      {"200", {{{4, 3, 1}, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.value_or("no client"));
    WpCounts counts{};
    ASSERT_TRUE(
        read_wp_usage(&opened.connection, "MONITOR", {"XMB", "0.1"}, c.client, &counts).ok());
    for (std::size_t i = 0; i < kWpClasses; ++i) {
      EXPECT_EQ(counts[i].total, c.counts[i].total) << "class " << i;
      EXPECT_EQ(counts[i].busy, c.counts[i].busy) << "class " << i;
      EXPECT_EQ(counts[i].client_busy, c.counts[i].client_busy) << "class " << i;
    }
  }
}

// A list that fails leaves the counts as they were; one that comes back
// empty counts nothing.
TEST(WpUsage, AFailedListLeavesTheCounts) {
  OpenedSystem opened;
  WpCounts counts{};
  counts[0] = {5, 4, 3};
  opened.system().functions["SXMI_XMB_WP_LIST_READ"] = answer_failure(
      scripted_failure(FailureKind::kAbapException, FailedStep::kReceive, "", "NO_DATA"));
  EXPECT_FALSE(read_wp_usage(&opened.connection, "MONITOR", {"XMB", "0.1"}, "100", &counts).ok());
  EXPECT_EQ(counts[0].total, 5u);
  EXPECT_EQ(counts[0].busy, 4u);
  EXPECT_EQ(counts[0].client_busy, 3u);

  opened.system().functions["SXMI_XMB_WP_LIST_READ"] = answer_rows("WP_LIST_NAMES", {});
  EXPECT_TRUE(read_wp_usage(&opened.connection, "MONITOR", {"XMB", "0.1"}, "100", &counts).ok());
  for (const WpClassCount& count : counts) EXPECT_EQ(count.total, 0u);
}

}  // namespace
}  // namespace velotrix
