// The visit of one system over the scripted library: how far it comes,
// what it tells the run and when, and the calls it makes.
#include "run/visit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scratch_directory.h"
#include "support/scripted_library.h"

namespace velotrix {
namespace {

const std::vector<std::string> kVisitCalls = {"SXMI_VERSIONS_GET", "SXMI_LOGON",
                                              "SXMI_XMB_WP_LIST_READ", "SXMI_LOGOFF"};

std::vector<std::string> first_calls(std::size_t count) {
  return {kVisitCalls.begin(), kVisitCalls.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The process of a run over a scripted library, in a directory of its own,
// where the trace blocks the sensor writes for the library go.
struct ScriptedProcess {
  ScriptedProcess() : scratch("visit_test"), lifetime(false, RunFiles{}, loaded(&library)) {}

  static LoadedRfcLibrary loaded(ScriptedLibrary** library) {
    auto owned = std::make_unique<ScriptedLibrary>();
    *library = owned.get();
    return {std::move(owned), "scripted"};
  }

  ScratchDirectory scratch;
  ScriptedLibrary* library = nullptr;  // owned by the lifetime
  ProcessLifetime lifetime;
};

SystemProfile profile_of(const std::string& host, const std::string& sysnr = "07") {
  SystemProfile profile;
  profile.extcompany = "COMPANY";
  profile.extproduct = "PRODUCT";
  profile.destination = "PRD";
  profile.client = "100";
  profile.user = "MONITOR";
  profile.password = "secret";
  profile.language = "E";
  profile.hostname = host;
  profile.sysnr = sysnr;
  return profile;
}

// What a visit told its run, and what the library had seen by then.
struct Told {
  std::optional<WpCounts> counts;
  std::vector<std::string> calls_when_counted;
  int counted = 0;
  int aborted = 0;
  unsigned open_when_aborted = 0;
  std::optional<RfcFailure> abort_failure;
};

VisitReport reporting_to(Told* told, const ScriptedLibrary* library) {
  return {[told, library](const WpCounts& counts) {
            ++told->counted;
            told->counts = counts;
            told->calls_when_counted = library->functions_called();
          },
          [told, library](const RfcFailure& failure) {
            ++told->aborted;
            told->open_when_aborted = library->open_connections();
            told->abort_failure = failure;
          }};
}

std::vector<ScriptedRow> three_processes() {
  return {{{"WP_TYP", "DIA"}, {"WP_MANDT", "100"}, {"WP_BNAME", "ANNA"}},
          {{"WP_TYP", "DIA"}, {"WP_MANDT", "200"}, {"WP_BNAME", "BERT"}},
          {{"WP_TYP", "BGD"}, {"WP_MANDT", "100"}, {"WP_BNAME", ""}}};
}

// Each remote step failing in each way: a failure that ends the run is
// told once, while the connection is still open; the counts go to the run
// before the logoff, and only once the list is read; no step follows the
// one that failed; the connection is closed when the visit returns.
TEST(VisitSystem, EachStepFailingInEachWay) {
  struct Stage {
    std::size_t calls;  // the steps made, the failing one included
    const char* rejected;
    const char* exception;
    const char* system_exception;
    const char* other;
  };
  const Stage stages[] = {
      {1, "Error 1014: RFC-Failure raised !", "Error 1012: Exception.: FAILED",
       "Error 1013: Sys-Exception raised !", "Error 1015: Other Failure raised !"},
      {2, "RFC Failure raised...", "Exception.: XMB(0.1) FAILED", "System exception raised...",
       "Other Failure raised..."},
      {3, "RFC Failure raised...", "Exception.: XMB - FAILED", "System exception raised...",
       "Other Failure raised..."},
      {4, "RFC Failure raised...", "Exception.: XMB(0.1) FAILED", "System exception raised...",
       "Other Failure raised..."},
  };
  struct Kind {
    FailureKind kind;
    FailedStep step;
    bool ends_run;
    const char* Stage::*text;
  };
  const Kind kinds[] = {
      {FailureKind::kRejected, FailedStep::kSend, false, &Stage::rejected},
      {FailureKind::kAbapException, FailedStep::kReceive, false, &Stage::exception},
      {FailureKind::kSystemException, FailedStep::kReceive, false, &Stage::system_exception},
      {FailureKind::kOtherCode, FailedStep::kReceive, false, &Stage::other},
      {FailureKind::kConnectionBroken, FailedStep::kReceive, true, &Stage::rejected},
      {FailureKind::kConnectionBroken, FailedStep::kSend, true, &Stage::rejected},
      {FailureKind::kLibraryFault, FailedStep::kDeleteTable, true, &Stage::rejected},
      {FailureKind::kLibraryFault, FailedStep::kInLibrary, true, &Stage::rejected},
  };
  for (const Stage& stage : stages) {
    for (const Kind& kind : kinds) {
      const std::string& function = kVisitCalls[stage.calls - 1];
      SCOPED_TRACE(function + " -> " + stage.*kind.text + (kind.ends_run ? " (ends the run)" : ""));
      ScriptedProcess process;
      ScriptedSystem& system = process.library->system("sap01");
      system = monitored_system(three_processes());
      system.functions[function] =
          answer_failure(scripted_failure(kind.kind, kind.step, "", "FAILED"));
      Told told;

      const VisitResult visit =
          visit_system(profile_of("sap01"), false, Parameters{}, &process.lifetime,
                       reporting_to(&told, process.library));

      EXPECT_EQ(visit.end, kind.ends_run ? VisitEnd::kAborted : VisitEnd::kStepFailed);
      EXPECT_EQ(visit.step.text.message(), stage.*kind.text);
      ASSERT_TRUE(visit.step.failure.has_value());
      EXPECT_EQ(visit.step.failure->kind, kind.kind);
      EXPECT_EQ(process.library->functions_called(), first_calls(stage.calls));
      EXPECT_EQ(told.aborted, kind.ends_run ? 1 : 0);
      if (kind.ends_run) {
        EXPECT_EQ(told.open_when_aborted, 1u);
        ASSERT_TRUE(told.abort_failure.has_value());
        EXPECT_EQ(told.abort_failure->kind, kind.kind);
        EXPECT_EQ(told.abort_failure->step, kind.step);
      }
      const bool listed = stage.calls == kVisitCalls.size();
      EXPECT_EQ(told.counted, listed ? 1 : 0);
      if (listed) {
        EXPECT_EQ(told.calls_when_counted, first_calls(3));
      }
      EXPECT_EQ(process.library->open_connections(), 0u);
    }
  }
}

// How far a visit comes that no remote step fails, and what it tells.
TEST(VisitSystem, TheOpenAndTheWholeVisit) {
  struct Case {
    const char* what;
    std::optional<RfcFailure> open_failure;
    bool scripted;
    bool profile_fault;
    VisitEnd end;
    std::size_t calls;
    unsigned connection;  // the number of the connection opened; 0 for none
  };
  const Case cases[] = {
      {"every step succeeds", std::nullopt, true, false, VisitEnd::kProcessed, 4, 1},
      {"the logon of the open is refused",
       scripted_failure(FailureKind::kLogonRefused, FailedStep::kOpen, "wrong password"), true,
       false, VisitEnd::kNotOpened, 0, 0},
      // A connection that could not be made ends the visit, not the run.
      {"the partner cannot be reached",
       scripted_failure(FailureKind::kConnectionBroken, FailedStep::kOpen, "no route"), true, false,
       VisitEnd::kNotOpened, 0, 0},
      {"a system the library does not reach", std::nullopt, false, false, VisitEnd::kNotOpened, 0,
       0},
      {"a faulty profile: opened and closed, no step", std::nullopt, true, true,
       VisitEnd::kProfileFault, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedProcess process;
    if (c.scripted) {
      ScriptedSystem& system = process.library->system("sap01");
      system = monitored_system(three_processes());
      system.open_failure = c.open_failure;
    }
    Told told;
    Parameters parameters;
    parameters.client_filter = "100";

    const VisitResult visit = visit_system(profile_of("sap01"), c.profile_fault, parameters,
                                           &process.lifetime, reporting_to(&told, process.library));

    EXPECT_EQ(visit.end, c.end);
    // A refused open brings the library's failure along, for the documents
    // that show its reason.
    EXPECT_EQ(visit.step.ok(), c.end != VisitEnd::kNotOpened);
    if (c.open_failure.has_value()) {
      ASSERT_TRUE(visit.step.failure.has_value());
      EXPECT_EQ(visit.step.failure->kind, c.open_failure->kind);
      EXPECT_EQ(visit.step.failure->reason, c.open_failure->reason);
    }
    ASSERT_EQ(process.library->opens().size(), 1u);
    EXPECT_EQ(process.library->opens().front().number, c.connection);
    EXPECT_EQ(process.library->functions_called(), first_calls(c.calls));
    EXPECT_EQ(told.aborted, 0);
    EXPECT_EQ(process.library->open_connections(), 0u);
    EXPECT_EQ(told.counted, c.end == VisitEnd::kProcessed ? 1 : 0);
    if (c.end != VisitEnd::kProcessed) continue;
    // The tally of the list, by the client of the parameters.
    ASSERT_TRUE(told.counts.has_value());
    const WpCounts& counts = *told.counts;
    EXPECT_EQ(counts[0].total, 2u);
    EXPECT_EQ(counts[0].busy, 2u);
    EXPECT_EQ(counts[0].client_busy, 1u);
    EXPECT_EQ(counts[1].total, 1u);
    EXPECT_EQ(counts[1].busy, 0u);
    EXPECT_EQ(told.calls_when_counted, first_calls(3));
    // The session logs on with the version the check recorded, as the profile's product.
    const RecordedCall& logon = process.library->calls()[1];
    EXPECT_EQ(value_named(logon.exporting, "VERSION")->text, "0.1       ");
    EXPECT_EQ(value_named(logon.exporting, "EXTCOMPANY")->text, "COMPANY         ");
    EXPECT_EQ(value_named(logon.exporting, "EXTPRODUCT")->text, "PRODUCT         ");
    // The list is read for the profile's user, as it stands.
    EXPECT_EQ(value_named(process.library->calls()[2].exporting, "EXTERNAL_USER_NAME")->text,
              "MONITOR         ");
  }
}

// What one visited system leaves for the next in the process: the system
// number for a profile without one, and the XMB version for a system whose
// version rows name none. Connections are numbered in the order of opening.
TEST(VisitSystem, WhatOneSystemLeavesForTheNext) {
  ScriptedProcess process;
  process.library->system("sap01") = monitored_system(three_processes(), "0.1");
  ScriptedSystem& second = process.library->system("sap02");
  second = monitored_system(three_processes());
  second.functions["SXMI_VERSIONS_GET"] =
      answer_rows("VERSIONS", {{{"INTERFACE", "XAL"}, {"VERSION", "1.0"}}});
  Told told;

  EXPECT_EQ(visit_system(profile_of("sap01", "07"), false, Parameters{}, &process.lifetime,
                         reporting_to(&told, process.library))
                .end,
            VisitEnd::kProcessed);
  EXPECT_EQ(visit_system(profile_of("sap02", ""), false, Parameters{}, &process.lifetime,
                         reporting_to(&told, process.library))
                .end,
            VisitEnd::kProcessed);

  const std::vector<RecordedOpen>& opens = process.library->opens();
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].system, "sap02");
  EXPECT_EQ(opens[1].number, 2u);
  EXPECT_EQ(opens[1].request.system_number, 7);
  ASSERT_EQ(process.library->calls().size(), 8u);
  const RecordedCall& second_logon = process.library->calls()[5];
  EXPECT_EQ(second_logon.system, "sap02");
  EXPECT_EQ(second_logon.function, "SXMI_LOGON");
  EXPECT_EQ(value_named(second_logon.exporting, "VERSION")->text, "0.1       ");
  EXPECT_EQ(process.lifetime.xmb_version, "0.1");
  EXPECT_EQ(told.counted, 2);
}

}  // namespace
}  // namespace velotrix
