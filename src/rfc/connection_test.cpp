#include "rfc/connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/scratch_directory.h"

namespace velotrix {
namespace {

// A library that records each request and opens every one.
class RecordingLibrary : public RfcLibrary {
 public:
  void set_abort_handler(AbortHandler) override {}
  OpenOutcome open(const OpenRequest& request) override {
    requests.push_back(request);
    OpenOutcome outcome;
    if (refuse) {
      outcome.reason = "refused";
      return outcome;
    }
    outcome.connection = std::make_unique<Opened>(static_cast<unsigned>(requests.size()));
    return outcome;
  }
  void close_all() override {}

  std::vector<OpenRequest> requests;
  bool refuse = false;

 private:
  class Opened : public RfcConnection {
   public:
    explicit Opened(unsigned number) : number_(number) {}
    unsigned number() const override { return number_; }
    CallOutcome call(FunctionCall&, CallProgress&) override { return {}; }

   private:
    unsigned number_;
  };
};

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

TEST(OpenRfcConnection, RequestsFromTheProfilesWorkingCopies) {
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
    TraceLog log(false);
    CarriedSystemNumber carried{c.carried_before};
    const Connection connection =
        open_rfc_connection(&library, profile, c.switches, &carried, &log);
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
  }
}

TEST(OpenRfcConnection, LongUserAndPasswordStayWholeAndTheProfileUnchanged) {
  SystemProfile profile = server_profile();
  profile.user = "A_VERY_LONG_USER";
  profile.password = "Password12345";
  RecordingLibrary library;
  TraceLog log(false);
  CarriedSystemNumber carried;
  const Connection connection =
      open_rfc_connection(&library, profile, {true, true, false}, &carried, &log);
  ASSERT_EQ(library.requests.size(), 1u);
  EXPECT_EQ(library.requests.front().user, "A_VERY_LONG_USER");
  EXPECT_EQ(library.requests.front().password, "Password12345");
  EXPECT_EQ(profile.hostname, "sap01");
  EXPECT_EQ(profile.sysnr, "07");
}

TEST(OpenRfcConnection, AFailedOpenIsNoConnectionAndItsCallsFail) {
  RecordingLibrary library;
  library.refuse = true;
  TraceLog log(false);
  CarriedSystemNumber carried;
  Connection connection = open_rfc_connection(&library, server_profile(), {}, &carried, &log);
  EXPECT_FALSE(connection.is_open());
  EXPECT_EQ(connection.number(), 0u);
  FunctionCall call;
  call.function = "SXMI_LOGOFF";
  EXPECT_EQ(connection.call(call).result, CallResult::kFailure);
}

// A library whose every call ends in an operation after which the run cannot go on.
class AbortingConnection : public RfcConnection {
 public:
  unsigned number() const override { return 1; }
  CallOutcome call(FunctionCall&, CallProgress&) override {
    CallOutcome outcome;
    outcome.aborted_in = "ItDelete VERSIONS";
    outcome.last_error = {"KEY", "", "what went wrong", ""};
    return outcome;
  }
};

TEST(ConnectionDeathTest, AnAbortedCallEndsTheRunWithTheErrorBlock) {
  TraceLog log(false);
  Connection connection(std::make_unique<AbortingConnection>(), &log);
  FunctionCall call;
  call.function = "SXMI_VERSIONS_GET";
  EXPECT_EXIT(connection.call(call), testing::ExitedWithCode(1), "");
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
TEST(Connection, TheLibrarysNotesGoToTheLog) {
  ScratchDirectory scratch("connection_notes");
  ASSERT_TRUE(scratch.entered());
  TraceLog log(true);
  Connection connection(std::make_unique<NotingConnection>(), &log);
  FunctionCall call;
  call.function = "SXMI_XMB_WP_LIST_READ";
  EXPECT_TRUE(connection.call(call).ok());
  std::string content;
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content,
            "3 parameter skipped INTERN_RFC_DEST not in SXMI_XMB_WP_LIST_READ\n"
            "3 RfcCall called \n"
            "3 RfcReceive called \n");
}

}  // namespace
}  // namespace velotrix
