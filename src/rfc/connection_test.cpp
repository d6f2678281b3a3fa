#include "rfc/connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/run_files.h"
#include "platform/file.h"
#include "platform/scratch_directory.h"

namespace velotrix {
namespace {

// A library that records each request and opens every one, unless it is
// told to refuse; its connections' calls come to `call_failure`.
class RecordingLibrary : public RfcLibrary {
 public:
  void set_abort_handler(AbortHandler) override {}
  OpenOutcome open(const OpenRequest& request) override {
    requests.push_back(request);
    // What the run's copy of the destination file held when the library
    // opened: a library that reads it itself reads it then, or later.
    std::string copy;
    copies_at_open.push_back(read_file(files.destination_copy, &copy) ? std::optional(copy)
                                                                      : std::nullopt);
    OpenOutcome outcome;
    if (refusal.has_value()) {
      outcome.failure = *refusal;
      return outcome;
    }
    outcome.connection =
        std::make_unique<Opened>(static_cast<unsigned>(requests.size()), call_failure);
    return outcome;
  }
  bool wants_destination_copy() const override { return wants_copy; }
  bool writes_own_trace() const override { return own_trace; }
  void close_all() override {}

  // What the connection's calls write, as a run gives it: the sensor
  // writes the blocks of a library that writes none.
  ConnectionRecords records(TraceLog* log) const {
    return {log, &files, !writes_own_trace(), "ignored: the profile names it"};
  }

  std::vector<OpenRequest> requests;
  std::vector<std::optional<std::string>> copies_at_open;
  std::optional<RfcFailure> refusal;
  std::optional<RfcFailure> call_failure;
  bool wants_copy = false;
  bool own_trace = false;
  RunFiles files;

 private:
  class Opened : public RfcConnection {
   public:
    Opened(unsigned number, std::optional<RfcFailure> failure)
        : number_(number), failure_(std::move(failure)) {}
    unsigned number() const override { return number_; }
    CallOutcome call(FunctionCall&, CallProgress&) override { return {failure_}; }

   private:
    unsigned number_;
    std::optional<RfcFailure> failure_;
  };
};

RfcFailure failure_at(FailureKind kind, FailedStep step, std::string reason) {
  RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.reason = std::move(reason);
  return failure;
}

SystemProfile server_profile() {
  SystemProfile profile;
  profile.destination = "NO_SUCH_DESTINATION_FILE";
  profile.client = "100";
  profile.user = "MONITOR";
  profile.password = "Secret1";
  profile.language = "E";
  profile.hostname = "sap01";
  profile.sysnr = "07";
  return profile;
}

// Each test in a fresh working directory of its own: the connection reads
// the destination file there and writes the trace file there.
class InScratch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.entered()); }

  TraceLog log_{false, "Velotrix.Log", "Velotrix.Log.1"};

 private:
  ScratchDirectory scratch_{"connection"};
};

using OpenRfcConnection = InScratch;
using ConnectionTrace = InScratch;
using DestinationFile = InScratch;
using ConnectionCall = InScratch;

TEST_F(OpenRfcConnection, RequestsFromTheProfilesWorkingCopies) {
  struct Case {
    const char* what;
    const char* mode;
    const char* sysnr;
    const char* hostname;
    const char* gwhost;
    OpenSwitches switches;
    int carried_before;
    OpenRoute route;
    std::optional<std::string> host_name;
    int system_number;
    int carried_after;
    std::optional<std::string> gateway_host;
  };
  const Case cases[] = {
      {"server mode",
       "",
       "07",
       "sap01",
       "",
       {},
       3,
       OpenRoute::kApplicationServer,
       "sap01",
       7,
       7,
       std::nullopt},
      {"the system number's leading digits",
       "",
       "12x",
       "sap01",
       "",
       {},
       0,
       OpenRoute::kApplicationServer,
       "sap01",
       12,
       12,
       std::nullopt},
      {"an empty system number carries the last one",
       "",
       "",
       "sap01",
       "",
       {},
       5,
       OpenRoute::kApplicationServer,
       "sap01",
       5,
       5,
       std::nullopt},
      {",NO= clears the copy: the last number",
       "",
       "07",
       "sap01",
       "",
       {false, true, false},
       4,
       OpenRoute::kApplicationServer,
       "sap01",
       4,
       4,
       std::nullopt},
      {",HOST= clears the copy: no host at all",
       "",
       "07",
       "sap01",
       "",
       {true, false, false},
       0,
       OpenRoute::kApplicationServer,
       std::nullopt,
       7,
       7,
       std::nullopt},
      {"an empty host name is no host",
       "",
       "07",
       "",
       "gw01",
       {},
       0,
       OpenRoute::kApplicationServer,
       std::nullopt,
       7,
       7,
       "gw01"},
      {"R/2 through a gateway: the number is not carried",
       "R/2",
       "07",
       "sap01",
       "gw01",
       {},
       9,
       OpenRoute::kGateway,
       std::nullopt,
       0,
       9,
       "gw01"},
  };
  for (const Case& c : cases) {
    SystemProfile profile = server_profile();
    profile.mode = c.mode;
    profile.sysnr = c.sysnr;
    profile.hostname = c.hostname;
    profile.gwhost = c.gwhost;
    RecordingLibrary library;
    CarriedSystemNumber carried{c.carried_before};
    const Connection connection =
        open_rfc_connection(&library, profile, c.switches, &carried, library.records(&log_));
    ASSERT_EQ(library.requests.size(), 1u) << c.what;
    const OpenRequest& request = library.requests.front();
    EXPECT_TRUE(connection.is_open()) << c.what;
    EXPECT_EQ(request.route, c.route) << c.what;
    EXPECT_EQ(request.host_name, c.host_name) << c.what;
    if (c.route == OpenRoute::kApplicationServer) {
      EXPECT_EQ(request.system_number, c.system_number) << c.what;
    }
    EXPECT_EQ(carried.value, c.carried_after) << c.what;
    EXPECT_EQ(request.gateway_host, c.gateway_host) << c.what;
    EXPECT_EQ(request.gateway_service, std::nullopt) << c.what;
    // The working copies: user and password blank-padded, the rest as read.
    EXPECT_EQ(request.user, "MONITOR     ") << c.what;
    EXPECT_EQ(request.password, "Secret1   ") << c.what;
    EXPECT_EQ(request.client, "100") << c.what;
    EXPECT_EQ(request.language, "E") << c.what;
    EXPECT_EQ(request.destination, "NO_SUCH_DESTINATION_FILE") << c.what;
    // No destination file: neither its text nor a copy.
    EXPECT_EQ(request.destination_text, "") << c.what;
    EXPECT_EQ(request.destination_copy, "") << c.what;
  }
}

TEST_F(OpenRfcConnection, LongUserAndPasswordStayWholeAndTheProfileUnchanged) {
  SystemProfile profile = server_profile();
  profile.user = "A_VERY_LONG_USER";
  profile.password = "Password12345";
  RecordingLibrary library;
  CarriedSystemNumber carried;
  const Connection connection =
      open_rfc_connection(&library, profile, {true, true, false}, &carried, library.records(&log_));
  ASSERT_EQ(library.requests.size(), 1u);
  EXPECT_EQ(library.requests.front().user, "A_VERY_LONG_USER");
  EXPECT_EQ(library.requests.front().password, "Password12345");
  EXPECT_EQ(profile.hostname, "sap01");
  EXPECT_EQ(profile.sysnr, "07");
}

TEST_F(OpenRfcConnection, AFailedOpenIsNoConnectionAndItsCallsFail) {
  RecordingLibrary library;
  library.refusal = failure_at(FailureKind::kConnectionBroken, FailedStep::kOpen, "refused");
  CarriedSystemNumber carried;
  Connection connection =
      open_rfc_connection(&library, server_profile(), {}, &carried, library.records(&log_));
  EXPECT_FALSE(connection.is_open());
  EXPECT_EQ(connection.number(), 0u);
  ASSERT_TRUE(connection.open_failure().has_value());
  EXPECT_EQ(connection.open_failure()->reason, "refused");
  EXPECT_EQ(connection.open_failure()->step, FailedStep::kOpen);
  FunctionCall call;
  call.function = "SXMI_LOGOFF";
  const CallOutcome outcome = connection.call(call);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected);
  EXPECT_FALSE(outcome.failure->ends_run());
}

// True for "yyyy-mm-dd hh:mm:ss".
bool is_timestamp(std::string_view text) {
  const std::string_view shape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t index = 0; index < shape.size(); ++index) {
    const bool digit = text[index] >= '0' && text[index] <= '9';
    if (shape[index] == 'd' ? !digit : text[index] != shape[index]) return false;
  }
  return true;
}

// `trace` is exactly one block of `operation`, at any time, with the lines
// `body` after its header.
void expect_trace_block(const std::string& trace, const std::string& operation,
                        const std::string& body, const char* what) {
  const std::string header = "**** ERROR " + operation + " ";
  const std::size_t line_end = trace.find('\n');
  ASSERT_NE(line_end, std::string::npos) << what << ": " << testing::PrintToString(trace);
  EXPECT_EQ(trace.substr(0, header.size()), header) << what << ": " << trace;
  EXPECT_TRUE(is_timestamp(std::string_view(trace).substr(header.size(), line_end - header.size())))
      << what << ": " << trace;
  EXPECT_EQ(trace.substr(line_end + 1), body) << what;
}

// A library that writes no trace of its own has the sensor write a block of
// each failure, under the profile's destination, in the classic library's
// form; the failure then says it was traced. The blocks of one that writes
// its own are its own.
TEST_F(ConnectionTrace, EachFailureOfALibraryWithoutATraceGetsABlock) {
  struct TraceCase {
    const char* what;
    bool own_trace;
    bool at_open;  // else at a call
    bool by_destination_file;
    RfcFailure failure;
    const char* operation;  // of the block; null: no trace file
    const char* body;
  };
  const TraceCase cases[] = {
      {"open refused", false, true, false,
       failure_at(FailureKind::kConnectionBroken, FailedStep::kOpen,
                  "partner 'sap01:3307' not reached"),
       "RfcOpen", "DESTINATION PRD\nERROR       partner 'sap01:3307' not reached\n"},
      {"open of a destination refused", false, true, true,
       failure_at(FailureKind::kRejected, FailedStep::kOpenDestination,
                  "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"),
       "RfcOpenEx",
       "DESTINATION PRD\nERROR       destination PRD has TYPE=2, which the NetWeaver RFC library "
       "does not support\n"},
      {"a call failed in its sending step", false, false, false,
       failure_at(FailureKind::kRejected, FailedStep::kSend, "RFC_UNKNOWN_ERROR: no description"),
       "RfcCall", "DESTINATION PRD\nERROR       RFC_UNKNOWN_ERROR: no description\n"},
      {"a call failed in its answer's step", false, false, false,
       failure_at(FailureKind::kAbapException, FailedStep::kReceive, "not logged on"), "RfcReceive",
       "DESTINATION PRD\nERROR       not logged on\n"},
      // The library's labelled block goes to the trace line by line, so that
      // its ERROR line is the one a reader takes.
      {"a connection broke: the library's block whole", false, false, false,
       failure_at(FailureKind::kConnectionBroken, FailedStep::kReceive,
                  "LOCATION    CPIC\nERROR       partner broken"),
       "RfcReceive", "DESTINATION PRD\nLOCATION    CPIC\nERROR       partner broken\n"},
      {"a library fault, under the table it names", false, false, false,
       [] {
         RfcFailure failure =
             failure_at(FailureKind::kLibraryFault, FailedStep::kDeleteTable, "not deleted");
         failure.subject = "VERSIONS";
         return failure;
       }(),
       "ItDelete VERSIONS", "DESTINATION PRD\nERROR       not deleted\n"},
      {"a library with its own trace: no open block", true, true, false,
       failure_at(FailureKind::kLogonRefused, FailedStep::kOpen, "Name or password is incorrect"),
       nullptr, ""},
      {"a library with its own trace: no call block", true, false, false,
       failure_at(FailureKind::kRejected, FailedStep::kSend, "call refused"), nullptr, ""},
  };
  for (const TraceCase& c : cases) {
    remove_file("Dev_Rfc.Trc");
    remove_file("SapRfc.PRD");
    if (c.by_destination_file) {
      ASSERT_TRUE(write_file("SapRfc.PRD", "DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n"));
    }
    RecordingLibrary library;
    library.own_trace = c.own_trace;
    (c.at_open ? library.refusal : library.call_failure) = c.failure;
    SystemProfile profile = server_profile();
    profile.destination = "PRD";
    CarriedSystemNumber carried;
    Connection connection =
        open_rfc_connection(&library, profile, {}, &carried, library.records(&log_));
    std::optional<RfcFailure> failure;
    if (c.at_open) {
      EXPECT_FALSE(connection.is_open()) << c.what;
      failure = connection.open_failure();
    } else {
      ASSERT_TRUE(connection.is_open()) << c.what;
      FunctionCall call;
      call.function = "SXMI_VERSIONS_GET";
      failure = connection.call(call).failure;
    }
    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(failure->reason, c.failure.reason) << c.what;
    EXPECT_EQ(failure->kind, c.failure.kind) << c.what;
    EXPECT_TRUE(failure->traced) << c.what;
    std::string trace;
    if (c.operation == nullptr) {
      EXPECT_FALSE(read_file("Dev_Rfc.Trc", &trace)) << c.what << ": " << trace;
    } else {
      ASSERT_TRUE(read_file("Dev_Rfc.Trc", &trace)) << c.what;
      expect_trace_block(trace, c.operation, c.body, c.what);
    }
  }
}

// A block goes to the trace file the run names, after what is there; a
// block that cannot be written leaves the failure untraced.
TEST_F(ConnectionTrace, ABlockGoesAfterTheTraceOrTheFailureIsUntraced) {
  RecordingLibrary library;
  library.files.trace = "Own.Trc";
  library.refusal = failure_at(FailureKind::kConnectionBroken, FailedStep::kOpen, "down");
  ASSERT_TRUE(write_file("Own.Trc", "earlier\n"));
  CarriedSystemNumber carried;
  SystemProfile profile = server_profile();
  profile.destination = "QAS";
  Connection connection =
      open_rfc_connection(&library, profile, {}, &carried, library.records(&log_));
  ASSERT_TRUE(connection.open_failure().has_value());
  EXPECT_TRUE(connection.open_failure()->traced);
  std::string trace;
  ASSERT_TRUE(read_file("Own.Trc", &trace));
  ASSERT_TRUE(trace.starts_with("earlier\n")) << trace;
  expect_trace_block(trace.substr(8), "RfcOpen", "DESTINATION QAS\nERROR       down\n",
                     "after the earlier text");
  EXPECT_FALSE(file_exists("Dev_Rfc.Trc"));

  // The trace file is no file: nothing went there.
  ASSERT_TRUE(remove_file("Own.Trc"));
  ASSERT_EQ(mkdir("Own.Trc", 0755), 0);
  connection = open_rfc_connection(&library, profile, {}, &carried, library.records(&log_));
  ASSERT_TRUE(connection.open_failure().has_value());
  EXPECT_FALSE(connection.open_failure()->traced);
}

// A destination file "SapRfc.<destination>" opens the connection by its
// destination: its bytes go with the request, and a library that reads the
// file itself gets the run's own copy of it, for as long as the connection
// is open. No SapRfc.ini is written.
TEST_F(DestinationFile, GoesWithTheRequestAndToTheRunsOwnCopy) {
  const std::string text = "DEST=PRD\r\nTYPE=A\r\nASHOST=sap01\r\nSYSNR=00\r\n# caf\xe9\r\n";
  struct CopyCase {
    const char* what;
    bool wants_copy;
    bool refused;
  };
  const CopyCase cases[] = {
      {"a library that takes the text", false, false},
      {"a library that reads its copy", true, false},
      {"a library that takes the text, refused", false, true},
      {"a library that reads its copy, refused", true, true},
  };
  for (const CopyCase& c : cases) {
    ASSERT_TRUE(write_file("SapRfc.PRD", text));
    RecordingLibrary library;
    library.files.destination_copy = "SapRfc.ini.4242";
    library.wants_copy = c.wants_copy;
    if (c.refused) {
      library.refusal =
          failure_at(FailureKind::kLogonRefused, FailedStep::kOpenDestination, "logon refused");
    }
    SystemProfile profile = server_profile();
    profile.destination = "PRD";
    CarriedSystemNumber carried{3};
    Connection connection =
        open_rfc_connection(&library, profile, {}, &carried, library.records(&log_));
    ASSERT_EQ(library.requests.size(), 1u) << c.what;
    const OpenRequest& request = library.requests.front();
    EXPECT_EQ(request.route, OpenRoute::kDestination) << c.what;
    EXPECT_EQ(request.destination, "PRD") << c.what;
    EXPECT_EQ(request.destination_text, text) << c.what;
    // The profile's own logon fields, neither padded nor cleared.
    EXPECT_EQ(request.user, "MONITOR") << c.what;
    EXPECT_EQ(request.password, "Secret1") << c.what;
    EXPECT_EQ(request.client, "100") << c.what;
    EXPECT_EQ(request.language, "D") << c.what;
    // The system number is carried on all the same.
    EXPECT_EQ(carried.value, 7) << c.what;
    EXPECT_EQ(request.destination_copy, c.wants_copy ? "SapRfc.ini.4242" : "") << c.what;
    EXPECT_EQ(library.copies_at_open.front(),
              c.wants_copy ? std::optional<std::string>(text) : std::nullopt)
        << c.what;
    EXPECT_EQ(connection.is_open(), !c.refused) << c.what;
    // The copy stays while the connection is open, and goes with it.
    EXPECT_EQ(file_exists("SapRfc.ini.4242"), c.wants_copy && !c.refused) << c.what;
    connection.close();
    EXPECT_FALSE(file_exists("SapRfc.ini.4242")) << c.what;
    EXPECT_FALSE(file_exists("SapRfc.ini")) << c.what;
    EXPECT_TRUE(file_exists("SapRfc.PRD")) << c.what;
  }

  // A library that reads its copy, when no copy can be made: no open at all.
  ASSERT_TRUE(write_file("SapRfc.PRD", text));
  {
    RecordingLibrary library;
    library.files.destination_copy = "";
    library.wants_copy = true;
    SystemProfile profile = server_profile();
    profile.destination = "PRD";
    CarriedSystemNumber carried;
    const Connection connection =
        open_rfc_connection(&library, profile, {}, &carried, library.records(&log_));
    EXPECT_FALSE(connection.is_open());
    EXPECT_TRUE(library.requests.empty());
    EXPECT_FALSE(file_exists("SapRfc.ini"));
  }

  // A connection moved on takes its copy along: the one it left removes none.
  ASSERT_TRUE(write_file("SapRfc.PRD", text));
  RecordingLibrary library;
  library.files.destination_copy = "SapRfc.ini.4242";
  library.wants_copy = true;
  SystemProfile profile = server_profile();
  profile.destination = "PRD";
  CarriedSystemNumber carried;
  std::optional<Connection> first(
      open_rfc_connection(&library, profile, {}, &carried, library.records(&log_)));
  Connection moved = std::move(*first);
  first.reset();
  EXPECT_TRUE(file_exists("SapRfc.ini.4242"));
  moved.close();
  EXPECT_FALSE(file_exists("SapRfc.ini.4242"));
}

// A connection whose calls end in a failure after which the run cannot go on.
class AbortingConnection : public RfcConnection {
 public:
  unsigned number() const override { return 1; }
  CallOutcome call(FunctionCall&, CallProgress&) override {
    RfcFailure failure =
        failure_at(FailureKind::kLibraryFault, FailedStep::kDeleteTable, "what went wrong");
    failure.subject = "VERSIONS";
    failure.record = LibraryRecord{"KEY", "", "what went wrong", ""};
    return {failure};
  }
};

// The connection ends no run itself: the failure comes back to the step,
// which reports it.
TEST_F(ConnectionCall, AFailureThatEndsTheRunComesBackToTheCaller) {
  const RunFiles files;
  Connection connection(std::make_unique<AbortingConnection>(),
                        ConnectionRecords{&log_, &files, false, "PRD"}, "");
  FunctionCall call;
  call.function = "SXMI_VERSIONS_GET";
  const CallOutcome outcome = connection.call(call);
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.failure->ends_run());
  EXPECT_EQ(outcome.failure->step, FailedStep::kDeleteTable);
  EXPECT_EQ(outcome.failure->subject, "VERSIONS");
  ASSERT_TRUE(outcome.failure->record.has_value());
  EXPECT_EQ(outcome.failure->record->key, "KEY");
  EXPECT_EQ(outcome.failure->record->message, "what went wrong");
  EXPECT_TRUE(connection.is_open());
}

// A connection whose library leaves a value out, as the NetWeaver library
// does for one the function lacks.
class NotingConnection : public RfcConnection {
 public:
  unsigned number() const override { return 3; }
  CallOutcome call(FunctionCall& call, CallProgress& progress) override {
    progress.noted("parameter skipped", "INTERN_RFC_DEST not in " + call.function);
    progress.sent();
    progress.received();
    return {};
  }
};

// What the library notes goes to Velotrix.Log under the connection's
// number, in its place among the call's steps.
TEST_F(ConnectionCall, TheLibrarysNotesGoToTheLog) {
  TraceLog log(true, "Velotrix.Log", "Velotrix.Log.1");
  const RunFiles files;
  Connection connection(std::make_unique<NotingConnection>(),
                        ConnectionRecords{&log, &files, true, "PRD"}, "");
  FunctionCall call;
  call.function = "SXMI_XMB_WP_LIST_READ";
  EXPECT_TRUE(connection.call(call).ok());
  std::string content;
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content,
            "3 parameter skipped INTERN_RFC_DEST not in SXMI_XMB_WP_LIST_READ\n"
            "3 RfcCall called \n"
            "3 RfcReceive called \n");
  EXPECT_FALSE(file_exists("Dev_Rfc.Trc")) << "a call that went through leaves no block";
}

}  // namespace
}  // namespace velotrix
