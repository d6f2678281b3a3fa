// The RFC library stand-ins' core against a real sapsim process on loopback
// addresses: endpoints, the destination file, logon, the four modules as the
// sensor calls them through its seam, every scripted directive, library
// faults, the error callback and the abort handler, the trace file and
// sapsim's log.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "sim/rfclib/sim_fixture.h"

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;
using velotrix::CallRow;
using velotrix::FailedStep;
using velotrix::FailureKind;
using velotrix::RfcConnection;
using velotrix::RfcFailure;
using Rows = std::vector<CallRow>;
using Steps = std::vector<std::string>;

const Steps kBothSteps = {"sent", "received"};

// The system PRD on {HOST}:3300 with one account, plus `extra` members.
std::string prd(const std::string& extra = "") {
  return R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
    "work_processes":[{"WP_NO":"01","WP_TYP":"DIA","WP_MANDT":"100","WP_BNAME":"SMITH","count":2},
                      {"WP_NO":"03","WP_TYP":"BTC","WP_WAITINF":"waiting for a long time, longer than forty"}])" +
         extra + "}]}";
}

// A row's values put end to end: the row in the dictionary's layout when
// every field is used.
std::string end_to_end(const CallRow& row) {
  std::string bytes;
  for (const std::string& value : row) bytes += value;
  return bytes;
}

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class Rfclib : public SimTest {
 protected:
  Handle open_prd() { return open_server(host, 0, "100", "MONITOR     ", "Secret1   "); }
  SeamOpen open_prd_seam() {
    return open_seam(server_request(host, 0, "100", "MONITOR     ", "Secret1   "));
  }

  void restart(const std::string& scenario_json) {
    stop();
    std::remove("Dev_Rfc.Trc");
    std::remove((dir + "/sapsim.log").c_str());
    start(scenario_json);
  }
};

std::string block(const char* operation, const std::string& reason) {
  return std::string("**** ERROR ") + operation + " {TIME}\nERROR       " + reason + "\n";
}

// ---- endpoints -----------------------------------------------------------------

TEST_F(Rfclib, ApplicationServerPortIs3300PlusTheSystemNumber) {
  start(R"({"systems":[{"name":"S07","host":"{HOST}","sysnr":"07"},
                       {"name":"S00","host":"{HOST}","sysnr":"0"}]})");
  SeamOpen s7 = open_seam(server_request(host + "   ", 7, "100", "MONITOR     ", "x"));
  ASSERT_NE(s7.connection, nullptr) << s7.reason;
  SeamOpen s0 = open_seam(server_request(host, 0, "100", "MONITOR     ", "x"));
  ASSERT_NE(s0.connection, nullptr) << s0.reason;
  EXPECT_EQ(s0.connection->number(), s7.connection->number() + 1);
  s7.connection.reset();
  wait_log(3);  // the two connections' lines could come in either order
  s0.connection.reset();
  const std::vector<std::string> lines = wait_log(4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(R"("system":"S07")"), std::string::npos);
  EXPECT_EQ(lines[1].find(R"("event":"open","system":"S00")"), 1u);
  EXPECT_EQ(lines[2], R"({"event":"close","system":"S07"})");
  EXPECT_EQ(lines[3], R"({"event":"close","system":"S00"})");
  EXPECT_EQ(raw_trace(), "");
}

TEST_F(Rfclib, GatewayServiceIsSapgwNNOrAPortNumber) {
  start(R"({"systems":[{"name":"GW5","host":"{HOST}","sysnr":"05"},
                       {"name":"P4711","host":"{HOST}","port":4711}]})");
  const SeamOpen a = open_seam(gateway_request(host, "sapgw05  ", "100", "U", "p"));
  ASSERT_NE(a.connection, nullptr) << a.reason;
  const SeamOpen b = open_seam(gateway_request(host + " ", "4711", "100", "U", "p"));
  ASSERT_NE(b.connection, nullptr) << b.reason;
  const std::vector<std::string> lines = wait_log(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(R"("system":"GW5")"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("system":"P4711")"), std::string::npos);
}

TEST_F(Rfclib, OpensThatFailBeforeConnectingNameTheirReason) {
  struct Case {
    const char* name;
    velotrix::OpenRequest request;
    std::string reason;
  };
  const std::string other_port = host + ":3342";
  const Case cases[] = {
      {"nothing listens", server_request(host, 42, "100", "U", "p"),
       "partner '" + other_port + "' not reached"},
      {"empty host", server_request("", 0, "100", "U", "p"), "no partner host name given"},
      {"no host", server_request(std::nullopt, 0, "100", "U", "p"), "no partner host name given"},
      {"private address", server_request("10.1.2.3", 0, "100", "U", "p"),
       "partner '10.1.2.3' is not a local simulator"},
      {"host name", server_request("localhost  ", 0, "100", "U", "p"),
       "partner 'localhost' is not a local simulator"},
      {"gateway elsewhere", gateway_request("192.168.0.1", "sapgw00", "100", "U", "p"),
       "partner '192.168.0.1' is not a local simulator"},
      {"system number 100", server_request(host, 100, "100", "U", "p"),
       "invalid system number 100"},
      {"bad service", gateway_request(host, "sapgw1", "100", "U", "p"), "invalid service 'sapgw1'"},
      {"no service", gateway_request(host, std::nullopt, "100", "U", "p"), "invalid service ''"},
      {"no gateway host", gateway_request(std::nullopt, "3300", "100", "U", "p"),
       "no partner host name given"},
  };
  std::string expected;
  for (const Case& c : cases) {
    const auto started = Clock::now();
    const SeamOpen s = open_seam(c.request);
    EXPECT_EQ(s.connection, nullptr) << c.name;
    EXPECT_LT(ms_since(started), 2000) << c.name;
    EXPECT_EQ(s.failure.kind, FailureKind::kConnectionBroken) << c.name;
    EXPECT_EQ(s.failure.step, FailedStep::kOpen) << c.name;
    EXPECT_FALSE(s.failure.ends_run()) << c.name;
    EXPECT_EQ(s.reason, c.reason) << c.name;
    ASSERT_TRUE(s.failure.record.has_value()) << c.name;
    EXPECT_EQ(s.failure.record->key, "RFC_ERROR_COMMUNICATION") << c.name;
    EXPECT_EQ(s.failure.record->message, c.reason) << c.name;
    EXPECT_EQ(last_failure().key, "RFC_ERROR_COMMUNICATION") << c.name;
    EXPECT_EQ(last_failure().message, c.reason) << c.name;
    expected += block("RfcOpen", c.reason);
  }
  EXPECT_EQ(trace(), expected);
  // The password never shows.
  EXPECT_EQ(raw_trace().find("p\n"), std::string::npos);
}

// ---- the destination file ---------------------------------------------------------

TEST_F(Rfclib, OpenExReadsTypeAAndType2EntriesFromSapRfcIni) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"03",
                        "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}]},
                       {"name":"GW","host":"{HOST}","port":3399}]})");
  write_text("SapRfc.ini", "DEST=PRD\r\nTYPE=A\r\nASHOST=" + host + "\r\nSYSNR=03\r\n" +
                               "DEST=VIAGW\nTYPE=2\nGWHOST=" + host + "\nGWSERV=sapgw99\n");
  // The core reads the file itself, from the working directory.
  EXPECT_TRUE(core_library().wants_destination_copy());
  // Through the seam, which builds the connect string; and a string of the
  // core's own with runs of blanks and an empty password.
  SeamOpen a = open_seam(destination_request("PRD", "100", "monitor", "Secret1", "D"));
  ASSERT_NE(a.connection, nullptr) << a.reason;
  ASSERT_NE(open_destination("CLIENT=200  USER=X PASSWD=  LANG=D DEST=VIAGW"), 0u)
      << last_failure().message;
  EXPECT_TRUE(run(*a.connection, versions_get("*")).outcome.ok());
  core_library().close_all();
  const std::vector<std::string> lines = wait_log(5);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(
      lines[0],
      R"({"event":"open","system":"PRD","via":"RfcOpenEx","client":"100","user":"monitor","language":"D","password_length":7,"logon":"ok"})");
  EXPECT_EQ(
      lines[1],
      R"({"event":"open","system":"GW","via":"RfcOpenEx","client":"200","user":"X","language":"D","password_length":0,"logon":"ok"})");
  EXPECT_EQ(raw_trace(), "");
}

TEST_F(Rfclib, OpenExFailsForDestinationsNotFoundAndBadConnectStrings) {
  start(prd());
  write_text("SapRfc.ini", "DEST=HALF\nTYPE=A\nASHOST=" + host +
                               "\nDEST=FAR\nTYPE=A\nASHOST=10.0.0.1\nSYSNR=00\n"
                               "DEST=BIG\nTYPE=A\nASHOST=" +
                               host + "\nSYSNR=123\n");
  struct Case {
    const char* connect_string;
    const char* reason;
  };
  const Case cases[] = {
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=NONE", "destination NONE not found in SapRfc.ini"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=HALF", "destination HALF not found in SapRfc.ini"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=FAR",
       "partner '10.0.0.1' is not a local simulator"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=BIG", "invalid system number 123"},
      {"CLIENT=100 USER=U PASSWD=Pw1 with blank LANG=D DEST=PRD", "invalid connect string"},
      {"CLIENT=100 CLIENT=100 DEST=PRD", "invalid connect string"},
      {"CLIENT=100 SYSNR=00 DEST=PRD", "invalid connect string"},
      {"CLIENT=100 USER=U PASSWD=Pw1", "invalid connect string"},
      {nullptr, "invalid connect string"},
  };
  std::string expected;
  for (const Case& c : cases) {
    const char* name = c.connect_string == nullptr ? "null" : c.connect_string;
    EXPECT_EQ(open_destination(c.connect_string), 0u) << name;
    EXPECT_EQ(last_failure().key, "RFC_ERROR_COMMUNICATION") << name;
    EXPECT_EQ(last_failure().message, c.reason) << name;
    expected += block("RfcOpenEx", c.reason);
  }
  std::remove("SapRfc.ini");
  const SeamOpen s = open_seam(destination_request("PRD", "100", "U", "Pw1", "D"));
  EXPECT_EQ(s.connection, nullptr);
  EXPECT_EQ(s.failure.kind, FailureKind::kConnectionBroken);
  EXPECT_EQ(s.failure.step, FailedStep::kOpenDestination);
  EXPECT_EQ(s.reason, "destination PRD not found in SapRfc.ini");
  expected += block("RfcOpenEx", "destination PRD not found in SapRfc.ini");
  EXPECT_EQ(trace(), expected);
  EXPECT_EQ(raw_trace().find("Pw1"), std::string::npos);
  EXPECT_TRUE(log_lines().empty());  // nothing reached the server
}

// FIFOs in place of SapRfc.ini and Dev_Rfc.Trc, with nobody at their other
// ends: the open fails as for a missing destination file and nothing waits.
TEST_F(Rfclib, FifosInPlaceOfItsFilesHoldNothingUp) {
  ASSERT_EQ(mkfifo("SapRfc.ini", 0600), 0);
  ASSERT_EQ(mkfifo("Dev_Rfc.Trc", 0600), 0);
  std::vector<int> other_ends;
  const auto release = [&] {
    for (const char* name : {"SapRfc.ini", "Dev_Rfc.Trc"}) {
      other_ends.push_back(::open(name, O_RDWR | O_NONBLOCK));
    }
  };
  Handle h = 1;
  EXPECT_TRUE(ends_within(
      2000, [&] { h = open_destination("DEST=PRD CLIENT=100 USER=U PASSWD=p"); }, release));
  for (const int fd : other_ends) close(fd);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(last_failure().message, "destination PRD not found in SapRfc.ini");
}

// ---- logon -----------------------------------------------------------------------

TEST_F(Rfclib, LogonAcceptedRejectedOrUnknownClient) {
  start(prd());
  SeamOpen ok = open_seam(server_request(host, 0, "100", "monitor     ", "Secret1   ", "E"));
  ASSERT_NE(ok.connection, nullptr) << ok.reason;
  struct Case {
    const char* client;
    const char* password;
    const char* reason;
  };
  const Case refused[] = {
      {"100", "secret1   ", "Name or password is incorrect (repeat logon)"},
      {"999", "Secret1   ", "Client 999 is not available in this system"},
  };
  std::string expected_trace;
  for (const Case& c : refused) {
    const SeamOpen s = open_seam(server_request(host, 0, c.client, "MONITOR     ", c.password));
    EXPECT_EQ(s.connection, nullptr) << c.reason;
    EXPECT_EQ(s.failure.kind, FailureKind::kLogonRefused) << c.reason;
    EXPECT_EQ(s.failure.step, FailedStep::kOpen) << c.reason;
    EXPECT_EQ(s.reason, c.reason);
    EXPECT_EQ(last_failure().key, "RFC_ERROR_LOGON_FAILURE") << c.reason;
    expected_trace += block("RfcOpen", c.reason);
  }
  ok.connection.reset();
  EXPECT_EQ(trace(), expected_trace);
  const std::vector<std::string> lines = wait_log(6);
  const std::vector<std::string> expected = {
      R"({"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"monitor     ","language":"E","password_length":10,"logon":"ok"})",
      R"({"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"MONITOR     ","language":"E","password_length":10,"logon":"rejected"})",
      R"({"event":"disconnect","system":"PRD"})",
      R"({"event":"open","system":"PRD","via":"RfcOpen","client":"999","user":"MONITOR     ","language":"E","password_length":10,"logon":"unknown_client"})",
      R"({"event":"disconnect","system":"PRD"})",
      R"({"event":"close","system":"PRD"})",
  };
  EXPECT_EQ(lines, expected);
  const std::string all = read_text(dir + "/sapsim.log") + raw_trace();
  EXPECT_EQ(all.find("ecret1"), std::string::npos);
}

TEST_F(Rfclib, WithoutAccountsAnyLogonIsAccepted) {
  start(R"({"systems":[{"name":"OPEN","host":"{HOST}","sysnr":"00"}]})");
  EXPECT_NE(open_seam(server_request(host, 0, "", "", "", "")).connection, nullptr);
}

// ---- the four modules --------------------------------------------------------------

TEST_F(Rfclib, ASensorRunThroughAllFourModules) {
  start(prd(
      R"(,"versions":[{"interface":"XAL","version":"1.0"},{"interface":"XMB","version":"0.1"}])"));
  SeamOpen s = open_prd_seam();
  ASSERT_NE(s.connection, nullptr) << s.reason;
  RfcConnection& c = *s.connection;

  SeamCall r = run(c, versions_get("*"));
  EXPECT_TRUE(r.outcome.ok());
  EXPECT_EQ(r.told, kBothSteps);
  EXPECT_EQ(r.rows(), (Rows{{"XAL", "1.0       "}, {"XMB", "0.1       "}}));
  r = run(c, versions_get("XMB"));
  EXPECT_TRUE(r.outcome.ok());
  EXPECT_EQ(r.rows(), (Rows{{"XMB", "0.1       "}}));

  r = logon_ok(c);
  EXPECT_TRUE(r.outcome.ok());
  const std::string session = r.importing().text;
  EXPECT_EQ(session.size(), 24u);
  EXPECT_EQ(session.find_first_not_of("0123456789ABCDEF"), std::string::npos) << session;

  r = run(c, wp_list_read("MONITOR"));
  EXPECT_TRUE(r.outcome.ok());
  EXPECT_EQ(r.importing().integer, 3);
  EXPECT_TRUE(r.rows(0).empty());  // SRV_LIST_NUMBERS
  ASSERT_EQ(r.rows(1).size(), 3u);
  const CallRow dia =
      wp_list_row({{"WP_NO", "01"}, {"WP_TYP", "DIA"}, {"WP_MANDT", "100"}, {"WP_BNAME", "SMITH"}});
  EXPECT_EQ(r.rows(1)[0], dia);
  EXPECT_EQ(r.rows(1)[1], dia);
  EXPECT_EQ(end_to_end(dia),
            "01DIA" + std::string(42, ' ') + "100SMITH       " + std::string(111, ' '));
  // The waiting information cut to its 40 characters.
  EXPECT_EQ(r.rows(1)[2],
            wp_list_row({{"WP_NO", "03"},
                         {"WP_TYP", "BTC"},
                         {"WP_WAITINF", "waiting for a long time, longer than for"}}));
  EXPECT_EQ(end_to_end(r.rows(1)[2]), "03BTC" + std::string(120, ' ') +
                                          "waiting for a long time, longer than for" +
                                          std::string(8, ' '));

  EXPECT_TRUE(run(c, logoff("XMB")).outcome.ok());
  s.connection.reset();

  const std::vector<std::string> expected = {
      R"({"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"MONITOR     ","language":"E","password_length":10,"logon":"ok"})",
      R"({"event":"call","system":"PRD","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"*  "},"tables":{"VERSIONS":0},"rc":0,"exception":""})",
      R"({"event":"call","system":"PRD","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"XMB"},"tables":{"VERSIONS":0},"rc":0,"exception":""})",
      R"({"event":"call","system":"PRD","function":"SXMI_LOGON","exporting":{"EXTCOMPANY":"ACME            ","EXTPRODUCT":"VELOTRIX        ","INTERFACE":"XMB","VERSION":"0.1       "},"tables":{},"rc":0,"exception":""})",
      R"({"event":"call","system":"PRD","function":"SXMI_XMB_WP_LIST_READ","exporting":{"EXTERNAL_USER_NAME":"MONITOR         ","INTERN_RFC_DEST":"                                "},"tables":{"SRV_LIST_NUMBERS":0,"WP_LIST_NAMES":0},"rc":0,"exception":""})",
      R"({"event":"call","system":"PRD","function":"SXMI_LOGOFF","exporting":{"INTERFACE":"XMB"},"tables":{},"rc":0,"exception":""})",
      R"({"event":"close","system":"PRD"})",
  };
  EXPECT_EQ(wait_log(expected.size()), expected);
  EXPECT_EQ(raw_trace(), "");
}

// The sensor marks the fields it reads: a row holds their values alone, in
// the order of the table's fields, each at its length.
TEST_F(Rfclib, ARowHoldsTheUsedFieldsAlone) {
  start(prd(
      R"(,"versions":[{"interface":"XAL","version":"1.0"},{"interface":"XMB","version":"0.1"}])"));
  SeamOpen s = open_prd_seam();
  ASSERT_NE(s.connection, nullptr) << s.reason;
  RfcConnection& c = *s.connection;
  ASSERT_TRUE(logon_ok(c).outcome.ok());

  const SeamCall versions = run(c, with_used(versions_get("*"), 0, {"VERSION"}));
  ASSERT_TRUE(versions.outcome.ok());
  EXPECT_EQ(versions.rows(), (Rows{{"1.0       "}, {"0.1       "}}));

  const SeamCall read = run(c, with_used(with_used(wp_list_read("MONITOR"), 0, {}), 1,
                                         {"WP_BNAME", "WP_TYP", "WP_MANDT"}));
  ASSERT_TRUE(read.outcome.ok());
  EXPECT_EQ(read.importing().integer, 3);
  EXPECT_TRUE(read.rows(0).empty());
  EXPECT_EQ(read.rows(1), (Rows{{"DIA", "100", "SMITH       "},
                                {"DIA", "100", "SMITH       "},
                                {"BTC", "   ", "            "}}));
  const velotrix::CallTable& names = read.call.tables.at(1);
  EXPECT_EQ(names.columns(), 3u);
  EXPECT_EQ(velotrix::row_value(read.rows(1)[0], names.column("WP_BNAME")), "SMITH       ");
  EXPECT_EQ(velotrix::row_value(read.rows(1)[0], names.column("WP_NO")), "");
}

TEST_F(Rfclib, ImportedCharactersAreBlankFilledOrCutToTheCallersWidth) {
  start(prd());
  SeamOpen s = open_prd_seam();
  ASSERT_NE(s.connection, nullptr) << s.reason;
  const SeamCall wide = run(*s.connection, logon("ACME", "VELOTRIX", "XMB", "0.1", 30));
  ASSERT_TRUE(wide.outcome.ok());
  EXPECT_EQ(wide.importing().text.substr(24), std::string(6, ' '));
  ASSERT_TRUE(run(*s.connection, logoff("XMB")).outcome.ok());  // a logon needs no open session
  const SeamCall narrow = run(*s.connection, logon("ACME", "VELOTRIX", "XMB", "0.1", 10));
  ASSERT_TRUE(narrow.outcome.ok());
  EXPECT_EQ(narrow.importing().text.size(), 10u);
  EXPECT_EQ(narrow.importing().text.find(' '), std::string::npos);
}

TEST_F(Rfclib, EachModuleRaisesItsExceptions) {
  start(prd());
  SeamOpen s = open_prd_seam();
  ASSERT_NE(s.connection, nullptr) << s.reason;
  RfcConnection& c = *s.connection;
  struct Case {
    velotrix::FunctionCall call;
    FailureKind kind;
    const char* exception;
    const char* key;
  };
  const Case cases[] = {
      {wp_list_read("MONITOR"), FailureKind::kAbapException, "NOT_LOGGED_ON",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {logoff("XMB"), FailureKind::kAbapException, "NOT_LOGGED_ON",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {logon("", "VELOTRIX", "XMB", "0.1"), FailureKind::kAbapException, "INVALID_PARAMETERS",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {logon("ACME", "   ", "XMB", "0.1"), FailureKind::kAbapException, "INVALID_PARAMETERS",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {logon("ACME", "VELOTRIX", "XAL", "0.1"), FailureKind::kAbapException, "UNKNOWN_INTERFACE",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {logon("ACME", "VELOTRIX", "XMB", ""), FailureKind::kAbapException, "UNKNOWN_VERSION",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {other_function("RFC_PING"), FailureKind::kSystemException, "CALL_FUNCTION_NOT_FOUND",
       "RFC_ERROR_SYSTEM_FAILURE"},
  };
  std::string expected;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.exception);
    const SeamCall r = run(c, k.call);
    ASSERT_FALSE(r.outcome.ok());
    const RfcFailure& f = r.failure();
    EXPECT_EQ(f.kind, k.kind);
    EXPECT_EQ(f.step, FailedStep::kReceive);
    EXPECT_EQ(f.subject, "");
    EXPECT_FALSE(f.ends_run());
    EXPECT_EQ(r.told, kBothSteps);
    EXPECT_EQ(f.exception, k.exception);
    ASSERT_TRUE(f.record.has_value());
    const velotrix::LibraryRecord& e = *f.record;
    EXPECT_EQ(e.key, k.key);
    EXPECT_EQ(e.message, k.call.function + ": exception " + k.exception);
    EXPECT_EQ(f.reason, e.message);
    EXPECT_EQ(e.status, "");
    EXPECT_EQ(e.internal_status, "");
    expected += block("RfcReceive", e.message);
  }
  EXPECT_EQ(trace(), expected);
  // The connection goes on working after every exception.
  EXPECT_TRUE(logon_ok(c).outcome.ok());
  EXPECT_TRUE(run(c, logoff("XMB")).outcome.ok());
  EXPECT_EQ(run(c, logoff("XMB")).failure().exception, "NOT_LOGGED_ON");
}

// The core's own calls: an exception name handed out by receive_answer()
// lives until the next call on its handle.
TEST_F(Rfclib, AnExceptionNameStaysValidUntilTheNextCallOnItsHandle) {
  start(prd());
  const Handle h = open_prd();
  const Handle other = open_prd();
  ASSERT_NE(h, 0u);
  ASSERT_NE(other, 0u);
  ASSERT_EQ(send_call(h, "SXMI_LOGOFF", {}, {}), kOk);
  char* exception = nullptr;
  ASSERT_EQ(receive_answer(h, {}, {}, &exception), kException);
  ASSERT_NE(exception, nullptr);
  // Work on another handle and more opens do not touch it.
  EXPECT_EQ(call_plain(other, "Z_OTHER").exception, "CALL_FUNCTION_NOT_FOUND");
  for (int i = 0; i < 20; ++i) close_connection(open_prd());
  EXPECT_STREQ(exception, "NOT_LOGGED_ON");
}

// ---- the open directive -----------------------------------------------------------

TEST_F(Rfclib, OpenDirectiveDelaysDropsGarblesOrRejects) {
  struct Case {
    const char* name;
    const char* open;
    std::optional<FailureKind> failure;  // none: it opens
    const char* key;
    std::string trace;
    const char* log_open_tail;  // the end of the open line
    bool disconnect;
  };
  constexpr FailureKind kBroken = FailureKind::kConnectionBroken;
  constexpr FailureKind kRefused = FailureKind::kLogonRefused;
  const Case cases[] = {
      {"delay", R"({"delay_ms":300})", std::nullopt, "", "", R"("logon":"ok"})", false},
      {"drop", R"({"drop":true})", kBroken, "RFC_ERROR_COMMUNICATION",
       block("RfcOpen", "connection to partner broken"), R"("logon":"ok","drop":true})", true},
      {"garbage", R"({"garbage":true})", kBroken, "RFC_ERROR_COMMUNICATION",
       block("RfcOpen", "connection to partner broken"), R"("logon":"ok","garbage":true})", true},
      {"reject", R"({"reject":true})", kRefused, "RFC_ERROR_LOGON_FAILURE",
       block("RfcOpen", "Name or password is incorrect (repeat logon)"), R"("logon":"rejected"})",
       true},
      {"reject with reason", R"({"reject":true,"reason":"User MONITOR is locked"})", kRefused,
       "RFC_ERROR_LOGON_FAILURE", block("RfcOpen", "User MONITOR is locked"),
       R"("logon":"rejected"})", true},
      {"reject with lines", R"({"reject":true,"trace_lines":["first line","     ======> second"]})",
       kRefused, "RFC_ERROR_LOGON_FAILURE",
       "**** ERROR RfcOpen {TIME}\nfirst line\n     ======> second\n", R"("logon":"rejected"})",
       true},
      {"reject with no lines", R"({"reject":true,"trace_lines":[]})", kRefused,
       "RFC_ERROR_LOGON_FAILURE", "**** ERROR RfcOpen {TIME}\n", R"("logon":"rejected"})", true},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scenario_json = prd(std::string(R"(,"open":)") + c.open);
    if (first) {
      start(scenario_json);
      first = false;
    } else {
      restart(scenario_json);
    }
    const auto started = Clock::now();
    SeamOpen s = open_prd_seam();
    EXPECT_EQ(s.connection == nullptr, c.failure.has_value());
    if (std::string(c.name) == "delay") {
      EXPECT_GE(ms_since(started), 300);
    }
    if (c.failure) {
      EXPECT_EQ(s.failure.kind, *c.failure);
      EXPECT_EQ(s.failure.step, FailedStep::kOpen);
      ASSERT_TRUE(s.failure.record.has_value());
      EXPECT_EQ(s.failure.record->key, c.key);
      EXPECT_EQ(last_failure().key, c.key);
    }
    EXPECT_EQ(trace(), c.trace);
    const std::vector<std::string> lines = wait_log(c.disconnect ? 2 : 1);
    ASSERT_FALSE(lines.empty());
    const std::string tail = c.log_open_tail;
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), tail.size())), tail);
    if (c.disconnect) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], R"({"event":"disconnect","system":"PRD"})");
    }
    s.connection.reset();
  }
}

TEST_F(Rfclib, AnOpenWithoutAnswerGivesUpAfterTenSeconds) {
  start(prd(R"(,"open":{"delay_ms":12000})"));
  const auto started = Clock::now();
  const SeamOpen s = open_prd_seam();
  const long long waited = ms_since(started);
  EXPECT_EQ(s.connection, nullptr);
  EXPECT_GE(waited, 9900);
  EXPECT_LT(waited, 11500);
  EXPECT_EQ(s.failure.kind, FailureKind::kConnectionBroken);
  EXPECT_EQ(s.reason, "partner '" + host + ":3300' not reached");
  EXPECT_EQ(trace(), block("RfcOpen", "partner '" + host + ":3300' not reached"));
}

// ---- a partner that answers slowly -------------------------------------------------

// What the partner sends after a pause.
struct Step {
  int pause_ms;
  std::string bytes;
};

// A partner of the test's own on host:3300: it accepts one connection, reads
// what the client sends, sends each step's bytes after its pause, and ends
// when the client goes away (at the latest 40 s after it started).
class SlowPartner {
 public:
  SlowPartner(const std::string& host, std::vector<Step> steps) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3300);
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 listen(listener_, 1) == 0;
    if (listening_) thread_ = std::thread([this, steps = std::move(steps)] { serve(steps); });
  }
  ~SlowPartner() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  bool listening() const { return listening_; }

 private:
  // Waits until `until`, reading the client's bytes; false when it went away.
  static bool client_stays(int fd, Clock::time_point until) {
    for (;;) {
      const long long left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return true;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      if (recv(fd, buffer, sizeof buffer, 0) <= 0) return false;
    }
  }

  void serve(const std::vector<Step>& steps) {
    const auto end = Clock::now() + std::chrono::seconds(40);
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 15000) <= 0) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    auto at = Clock::now();
    for (const Step& step : steps) {
      at += std::chrono::milliseconds(step.pause_ms);
      if (!client_stays(fd, at) || !raw_send(fd, step.bytes)) break;
    }
    client_stays(fd, end);
    close(fd);
  }

  int listener_ = -1;
  bool listening_ = false;
  std::thread thread_;
};

std::string hello_frame() {
  std::string frame;
  wire::append_frame(wire::Hello{}, frame);
  return frame;
}

std::string accepted_open_reply() {
  std::string frame;
  wire::append_frame(wire::OpenReply{}, frame);
  return frame;
}

// Byte by byte, `pause_ms` apart.
std::vector<Step> dripped(const std::string& bytes, int pause_ms) {
  std::vector<Step> steps;
  for (const char c : bytes) steps.push_back({pause_ms, std::string(1, c)});
  return steps;
}

// The connect, the hello and the reply to the open share one limit of 10 s.
// This partner sends its hello a byte a second and its reply 5 s later: each
// receive and each frame stays inside 10 s, the whole answer does not.
TEST_F(Rfclib, TheOpensTenSecondsCoverItsWholeExchange) {
  std::vector<Step> steps = dripped(hello_frame(), 1000);
  steps.push_back({5000, accepted_open_reply()});
  SlowPartner partner(host, steps);
  ASSERT_TRUE(partner.listening());
  const auto started = Clock::now();
  const SeamOpen s = open_prd_seam();
  const long long waited = ms_since(started);
  EXPECT_EQ(s.connection, nullptr);
  EXPECT_GE(waited, 9900);
  EXPECT_LT(waited, 11000);
  const std::string reason = "partner '" + host + ":3300' not reached";
  EXPECT_EQ(s.reason, reason);
  EXPECT_EQ(trace(), block("RfcOpen", reason));
}

// ---- the functions directives ------------------------------------------------------

struct DirectiveCase {
  const char* name;
  const char* directive;            // members of the SXMI_VERSIONS_GET directive, without "at"
  int rc;                           // the code that RfcCall or RfcReceive meets
  std::optional<FailureKind> kind;  // the kind of that code; none for 0
  const char* exception;            // as RfcReceive names it
  const char* key;
  const char* message;
  const char* trace_body;  // after the header line; null: no block at all
  const char* log_tail;    // the end of the call line
};

const DirectiveCase kDirectives[] = {
    {"rc 1", R"("rc":1)", 1, FailureKind::kRejected, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":1,"exception":""})"},
    {"rc 2", R"("rc":2)", 2, FailureKind::kAbapException, "SIMULATED_EXCEPTION",
     "RFC_ERROR_APPLICATION_EXCEPTION", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":2,"exception":"SIMULATED_EXCEPTION"})"},
    {"rc 2 named", R"("rc":2,"exception":"NO_VERSIONS")", 2, FailureKind::kAbapException,
     "NO_VERSIONS", "RFC_ERROR_APPLICATION_EXCEPTION", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n", R"("rc":2,"exception":"NO_VERSIONS"})"},
    {"rc 3", R"("rc":3,"exception":"SYSTEM_BUSY")", 3, FailureKind::kSystemException, "SYSTEM_BUSY",
     "RFC_ERROR_SYSTEM_FAILURE", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n", R"("rc":3,"exception":"SYSTEM_BUSY"})"},
    {"rc 7", R"("rc":7)", 7, FailureKind::kOtherCode, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":7,"exception":""})"},
    {"rc -4", R"("rc":-4)", -4, FailureKind::kOtherCode, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":-4,"exception":""})"},
    {"reason", R"("rc":1,"reason":"Timeout during allocate")", 1, FailureKind::kRejected, "",
     "RFC_ERROR_SYSTEM_FAILURE", "Timeout during allocate", "ERROR       Timeout during allocate\n",
     R"("rc":1,"exception":""})"},
    {"trace lines", R"("rc":2,"trace_lines":["ERROR       one","   x  ======> two"])", 2,
     FailureKind::kAbapException, "SIMULATED_EXCEPTION", "RFC_ERROR_APPLICATION_EXCEPTION",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       one\n   x  ======> two\n",
     R"("rc":2,"exception":"SIMULATED_EXCEPTION"})"},
    {"no trace lines", R"("rc":1,"trace_lines":[])", 1, FailureKind::kRejected, "",
     "RFC_ERROR_SYSTEM_FAILURE", "SXMI_VERSIONS_GET: simulated failure", "",
     R"("rc":1,"exception":""})"},
    {"no trace", R"("rc":1,"trace":false)", 1, FailureKind::kRejected, "",
     "RFC_ERROR_SYSTEM_FAILURE", "SXMI_VERSIONS_GET: simulated failure", nullptr,
     R"("rc":1,"exception":""})"},
    {"drop", R"("drop":true)", 1, FailureKind::kRejected, "", "RFC_ERROR_COMMUNICATION",
     "connection to partner broken", "ERROR       connection to partner broken\n",
     R"("rc":0,"exception":"","drop":true})"},
    {"garbage", R"("garbage":true)", 1, FailureKind::kRejected, "", "RFC_ERROR_COMMUNICATION",
     "connection to partner broken", "ERROR       connection to partner broken\n",
     R"("rc":0,"exception":"","garbage":true})"},
    {"delay", R"("delay_ms":300)", 0, std::nullopt, "", "", "", nullptr,
     R"("rc":0,"exception":""})"},
    {"rows", R"("rows":[{"interface":"XMB","version":"1.10"},{"interface":"ABC","version":"XMB"}])",
     0, std::nullopt, "", "", "", nullptr, R"("rc":0,"exception":""})"},
};

TEST_F(Rfclib, EveryFunctionsDirectiveAtCallAndAtReceive) {
  bool first = true;
  for (const bool at_call : {true, false}) {
    for (const DirectiveCase& c : kDirectives) {
      SCOPED_TRACE(std::string(c.name) + (at_call ? " at call" : " at receive"));
      const std::string at = at_call ? R"(,"at":"call")" : (c.rc % 2 ? R"(,"at":"receive")" : "");
      const std::string scenario_json =
          prd(std::string(R"(,"functions":{"SXMI_VERSIONS_GET":{)") + c.directive + at + "}}");
      if (first) {
        start(scenario_json);
        first = false;
      } else {
        restart(scenario_json);
      }
      SeamOpen s = open_prd_seam();
      ASSERT_NE(s.connection, nullptr);
      RfcConnection& connection = *s.connection;
      // A known last error, to see whether the call replaces it.
      EXPECT_EQ(run(connection, other_function("Z_BEFORE")).failure().kind,
                FailureKind::kSystemException);
      std::remove("Dev_Rfc.Trc");

      const auto started = Clock::now();
      const SeamCall r = run(connection, versions_get("*"));
      const long long took = ms_since(started);
      // A code at the call ends the call there, without an exception's name.
      EXPECT_EQ(r.told, at_call && c.rc != 0 ? Steps{"sent"} : kBothSteps);
      EXPECT_EQ(r.outcome.ok(), !c.kind.has_value());
      if (c.kind && r.outcome.failure) {
        const RfcFailure& f = *r.outcome.failure;
        EXPECT_EQ(f.kind, *c.kind);
        EXPECT_EQ(f.step, at_call ? FailedStep::kSend : FailedStep::kReceive);
        EXPECT_EQ(f.subject, "");
        // Without an abort handler a broken connection is a failed call.
        EXPECT_FALSE(f.ends_run());
        EXPECT_EQ(f.exception, at_call ? "" : c.exception);
        ASSERT_TRUE(f.record.has_value());
        EXPECT_EQ(f.record->key, c.key);
        EXPECT_EQ(f.record->message, c.message);
        EXPECT_EQ(f.reason, c.message);
      } else if (!c.kind) {
        // The core's record is still the one before.
        EXPECT_EQ(last_failure().message, "Z_BEFORE: exception CALL_FUNCTION_NOT_FOUND");
      }
      const std::string operation = at_call ? "RfcCall" : "RfcReceive";
      EXPECT_EQ(trace(), c.trace_body == nullptr
                             ? std::string()
                             : "**** ERROR " + operation + " {TIME}\n" + c.trace_body);
      if (std::string(c.name) == "delay") {
        EXPECT_GE(took, 300);
      }
      if (std::string(c.name) == "rows") {
        EXPECT_EQ(r.rows(), (Rows{{"XMB", "1.10      "}, {"ABC", "XMB       "}}));
      } else if (c.rc == 0) {
        EXPECT_EQ(r.rows(), (Rows{{"XMB", "0.1       "}}));
      }
      const bool broken = c.message == std::string("connection to partner broken");
      if (broken) {
        // The connection is gone: a further call fails the same way.
        const SeamCall after = run(connection, other_function("Z_AFTER"));
        EXPECT_EQ(after.failure().kind, FailureKind::kRejected);
        EXPECT_EQ(after.failure().step, FailedStep::kSend);
        EXPECT_EQ(after.told, Steps{"sent"});
      }
      s.connection.reset();
      const std::vector<std::string> lines = wait_log(4);
      ASSERT_EQ(lines.size(), 4u);
      const std::string& line = lines[2];
      const std::string tail = c.log_tail;
      EXPECT_EQ(
          line.find(
              R"({"event":"call","system":"PRD","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"*  "},"tables":{"VERSIONS":0},)"),
          0u)
          << line;
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
      EXPECT_EQ(lines[3], broken ? R"({"event":"disconnect","system":"PRD"})"
                                 : R"({"event":"close","system":"PRD"})");
    }
  }
}

// The core's own calls, each step timed by itself.
TEST_F(Rfclib, ADelayHitsTheOperationItIsScriptedFor) {
  for (const bool at_call : {true, false}) {
    SCOPED_TRACE(at_call ? "at call" : "at receive");
    const std::string scenario_json =
        prd(std::string(R"(,"functions":{"SXMI_LOGOFF":{"delay_ms":400)") +
            (at_call ? R"(,"at":"call")" : "") + "}}");
    if (at_call) {
      start(scenario_json);
    } else {
      restart(scenario_json);
    }
    const Handle h = open_prd();
    ASSERT_NE(h, 0u);
    auto started = Clock::now();
    ASSERT_EQ(send_call(h, "SXMI_LOGOFF", {}, {}), kOk);
    const long long call_ms = ms_since(started);
    started = Clock::now();
    char* exception = nullptr;
    EXPECT_EQ(receive_answer(h, {}, {}, &exception), kException);
    const long long receive_ms = ms_since(started);
    // sapsim starts the delay when the call arrives, which may be before
    // send_call() has returned: a delay at receive is measured from the call.
    EXPECT_GE(at_call ? call_ms : call_ms + receive_ms, 400);
    EXPECT_LT(at_call ? receive_ms : call_ms, 200);
    close_connection(h);
  }
}

TEST_F(Rfclib, ReasonAndTraceSettingsApplyToAModulesOwnException) {
  start(prd(R"(,"functions":{"SXMI_LOGOFF":{"reason":"not logged on, says the script"},
                             "SXMI_XMB_WP_LIST_READ":{"trace":false}})"));
  SeamOpen s = open_prd_seam();
  ASSERT_NE(s.connection, nullptr);
  const SeamCall read = run(*s.connection, wp_list_read("MONITOR"));
  EXPECT_EQ(read.failure().exception, "NOT_LOGGED_ON");
  ASSERT_TRUE(read.failure().record.has_value());
  EXPECT_EQ(read.failure().record->message, "SXMI_XMB_WP_LIST_READ: exception NOT_LOGGED_ON");
  EXPECT_EQ(raw_trace(), "");
  const SeamCall off = run(*s.connection, logoff("XMB"));
  EXPECT_EQ(off.failure().exception, "NOT_LOGGED_ON");
  EXPECT_EQ(off.failure().reason, "not logged on, says the script");
  EXPECT_EQ(trace(), block("RfcReceive", "not logged on, says the script"));
}

// ---- the error callback and the abort handler ------------------------------------

// Tells each step on standard error, so that a process the handler ends
// shows which steps were told before.
class PrintedSteps : public velotrix::CallProgress {
 public:
  void sent() override { std::fprintf(stderr, "told sent\n"); }
  void received() override { std::fprintf(stderr, "told received\n"); }
};

// Prints the failure it hears: kind, step, subject, whether it ends the run,
// and the record's key and message.
[[noreturn]] void exiting_handler(const RfcFailure& failure) {
  const std::string kind = ::testing::PrintToString(failure.kind);
  const std::string step = ::testing::PrintToString(failure.step);
  const velotrix::LibraryRecord record = failure.record.value_or(velotrix::LibraryRecord{});
  std::fprintf(stderr, "handler %s %s %s%s: %s: %s (%s)\n", kind.c_str(), step.c_str(),
               failure.subject.c_str(), failure.ends_run() ? " ends the run" : "",
               record.key.c_str(), record.message.c_str(), failure.reason.c_str());
  core_library().close_all();
  std::fflush(stderr);
  _exit(3);
}

// Through the seam, the core's error callback is the abort handler: it
// hears a broken connection in the step and the operation where it broke,
// with the last error; no step that broke is told, and close_all() works
// from inside it.
TEST_F(Rfclib, TheHandlerIsCalledWhenTheConnectionBreaksOrAnswersGarbage) {
  struct Case {
    const char* directive;
    const char* operation;
    const char* step;
    const char* told;  // before the handler
  };
  const Case cases[] = {
      {R"({"drop":true,"at":"call"})", "RfcCall", "kSend", ""},
      {R"({"drop":true})", "RfcReceive", "kReceive", "told sent\n"},
      {R"({"garbage":true,"at":"call"})", "RfcCall", "kSend", ""},
      {R"({"garbage":true,"at":"receive"})", "RfcReceive", "kReceive", "told sent\n"},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.directive));
    const std::string scenario_json =
        prd(std::string(R"(,"functions":{"SXMI_LOGON":)") + c.directive + "}");
    if (first) {
      start(scenario_json);
      first = false;
    } else {
      restart(scenario_json);
    }
    EXPECT_EXIT(
        {
          core_library().set_abort_handler(exiting_handler);
          const SeamOpen keep = open_prd_seam();
          const SeamOpen s = open_prd_seam();
          if (keep.connection == nullptr || s.connection == nullptr) _exit(10);
          velotrix::FunctionCall call = logon("ACME", "VELOTRIX", "XMB", "0.1");
          PrintedSteps steps;
          s.connection->call(call, steps);
          _exit(11);  // not reached: the handler ends the process
        },
        ::testing::ExitedWithCode(3),
        std::string("^") + c.told + "handler kConnectionBroken " + c.step + " " + c.operation +
            " ends the run: RFC_ERROR_COMMUNICATION: connection to partner broken"
            " \\(connection to partner broken\\)\n$");
    EXPECT_EQ(trace(), block(c.operation, "connection to partner broken"));
    // close_all() in the handler closed the other connection too.
    const std::vector<std::string> lines = wait_log(5);
    ASSERT_EQ(lines.size(), 5u);
    int closes = 0, disconnects = 0;
    for (const std::string& line : lines) {
      closes += line == R"({"event":"close","system":"PRD"})";
      disconnects += line == R"({"event":"disconnect","system":"PRD"})";
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(disconnects, 1);
  }
}

// The core without a callback, as the classic library without a handler.
TEST_F(Rfclib, WithoutAHandlerABrokenConnectionReturnsOne) {
  start(prd(R"(,"functions":{"SXMI_LOGON":{"drop":true}})"));
  set_error_callback(nullptr);
  const Handle h = open_prd();
  ASSERT_NE(h, 0u);
  const CoreCall r = call_plain(h, "SXMI_LOGON");
  EXPECT_EQ(r.call_rc, kOk);
  EXPECT_EQ(r.receive_rc, kFailure);
  EXPECT_EQ(last_failure().key, "RFC_ERROR_COMMUNICATION");
  close_connection(h);  // closing a broken connection is harmless
  close_connection(h);
  close_connection(12345);
}

TEST_F(Rfclib, FailedOpensNeverCallTheHandler) {
  start(prd(R"(,"open":{"garbage":true})"));
  core_library().set_abort_handler(exiting_handler);  // would end this test process
  EXPECT_EQ(open_prd_seam().connection, nullptr);
  EXPECT_EQ(open_seam(server_request(host, 9, "100", "U", "p")).connection, nullptr);
  EXPECT_EQ(open_seam(server_request("10.0.0.1", 0, "100", "U", "p")).connection, nullptr);
  EXPECT_EQ(open_seam(destination_request("PRD", "100", "U", "p", "E")).connection, nullptr);
  EXPECT_EQ(open_destination("BAD"), 0u);
  core_library().set_abort_handler(nullptr);
}

// ---- library faults ----------------------------------------------------------------

// The core's own operations: the faults come with the open, hit their
// operation and name only, leave the last error and the trace as they were,
// and the next open replaces them.
TEST_F(Rfclib, LibraryFaultsComeWithTheOpenAndAreReplacedByTheNextOne) {
  start(R"({"systems":[{"name":"FAULTY","host":"{HOST}","sysnr":"00","library_faults":
             ["ItCreate VERSIONS","ItGetLine WP_LIST_NAMES","ItDelete SRV_LIST_NUMBERS",
              "RfcInstallStructure WPLISTNMS"]},
            {"name":"ALLSTRUCT","host":"{HOST}","sysnr":"01","library_faults":["RfcInstallStructure"]},
            {"name":"CLEAN","host":"{HOST}","sysnr":"02"}]})");
  TypeHandle type = 0;
  // Before any open nothing fails.
  Table* t = it_create("VERSIONS", 13);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(it_delete(t), 0);

  const Handle faulty = open_server(host, 0, "100", "U", "p");
  ASSERT_NE(faulty, 0u);
  EXPECT_EQ(call_plain(faulty, "Z_NOTHING").receive_rc, kSystemException);
  const LastFailure before = last_failure();
  const std::string trace_before = raw_trace();

  EXPECT_EQ(it_create("VERSIONS", 13), nullptr);
  Table* wp = it_create("WP_LIST_NAMES", 173);
  Table* srv = it_create("SRV_LIST_NUMBERS", 6);
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(srv, nullptr);
  EXPECT_NE(install_structure("WPLISTNMS", &type), 0);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(install_structure("SXMIVERS", &type), 0);
  EXPECT_NE(type, 0u);
  char company[] = "ACME", product[] = "VELOTRIX", interface[] = "XMB", version[] = "0.1";
  const Parameter logon_values[] = {{"EXTCOMPANY", wire::ValueKind::chars, company, 4},
                                    {"EXTPRODUCT", wire::ValueKind::chars, product, 8},
                                    {"INTERFACE", wire::ValueKind::chars, interface, 3},
                                    {"VERSION", wire::ValueKind::chars, version, 3}};
  ASSERT_EQ(send_call(faulty, "SXMI_LOGON", logon_values, {}), kOk);
  char* exception = nullptr;
  ASSERT_EQ(receive_answer(faulty, {}, {}, &exception), kOk);
  const TableParameter tables[] = {{"SRV_LIST_NUMBERS", srv}, {"WP_LIST_NAMES", wp}};
  ASSERT_EQ(send_call(faulty, "SXMI_XMB_WP_LIST_READ", {}, tables), kOk);
  ASSERT_EQ(receive_answer(faulty, {}, tables, &exception), kOk);
  EXPECT_EQ(table_row_count(wp), 0u);  // the scenario has no work processes
  EXPECT_NE(it_delete(srv), 0);
  EXPECT_EQ(it_delete(wp), 0);
  EXPECT_EQ(last_failure().key, before.key);
  EXPECT_EQ(last_failure().message, before.message);
  EXPECT_EQ(raw_trace(), trace_before);

  // Every structure fails on the next system.
  ASSERT_NE(open_server(host, 1, "100", "U", "p"), 0u);
  TypeHandle other = 0;
  EXPECT_NE(install_structure("SRVLISTNUM", &other), 0);
  EXPECT_NE(install_structure("SXMIVERS", &other), 0);
  EXPECT_EQ(other, 0u);
  Table* versions = it_create("VERSIONS", 13);
  EXPECT_NE(versions, nullptr);  // the earlier faults are gone
  EXPECT_EQ(it_delete(versions), 0);

  // A clean system clears them all.
  ASSERT_NE(open_server(host, 2, "100", "U", "p"), 0u);
  EXPECT_EQ(install_structure("WPLISTNMS", &other), 0);
  EXPECT_EQ(it_delete(srv), 0);
}

TEST_F(Rfclib, ItGetLineFaultHitsOnlyItsTable) {
  start(prd(R"(,"library_faults":["ItGetLine VERSIONS"])"));
  const Handle h = open_prd();
  ASSERT_NE(h, 0u);
  Table* versions = it_create("VERSIONS", 13);
  char interface[] = "*  ";
  const Parameter exporting[] = {{"INTERFACE", wire::ValueKind::chars, interface, 3}};
  const TableParameter tables[] = {{"VERSIONS", versions}};
  ASSERT_EQ(send_call(h, "SXMI_VERSIONS_GET", exporting, tables), kOk);
  char* exception = nullptr;
  ASSERT_EQ(receive_answer(h, {}, tables, &exception), kOk);
  EXPECT_EQ(table_row_count(versions), 1u);
  EXPECT_EQ(it_get_line(versions, 1), nullptr);
  EXPECT_EQ(it_delete(versions), 0);
  Table* other = it_create("OTHER", 2);
  EXPECT_NE(other, nullptr);
  EXPECT_EQ(it_delete(other), 0);
}

// Through the seam a fault ends the call, and the run, with the step it hit
// and its table (the structure, for a structure's installation); the steps
// before it are told, the last error and the trace stay as they were. A
// call that failed gives way to a fault after it. Each system has its
// faults; each case has a library of its own, so that no structure is
// installed yet.
TEST_F(Rfclib, AFaultEndsTheCallWithTheOperationItHit) {
  start(R"({"systems":[
    {"name":"F0","host":"{HOST}","sysnr":"00","library_faults":["ItCreate VERSIONS"]},
    {"name":"F1","host":"{HOST}","sysnr":"01","library_faults":["ItCreate WP_LIST_NAMES"]},
    {"name":"F2","host":"{HOST}","sysnr":"02","library_faults":["RfcInstallStructure"]},
    {"name":"F3","host":"{HOST}","sysnr":"03","library_faults":["RfcInstallStructure WPLISTNMS"]},
    {"name":"F4","host":"{HOST}","sysnr":"04","library_faults":["ItGetLine VERSIONS"]},
    {"name":"F5","host":"{HOST}","sysnr":"05","library_faults":["ItDelete VERSIONS"]},
    {"name":"F6","host":"{HOST}","sysnr":"06","library_faults":["ItDelete SRV_LIST_NUMBERS"]},
    {"name":"F7","host":"{HOST}","sysnr":"07","library_faults":["ItGetLine SRV_LIST_NUMBERS"]}]})");
  struct Case {
    int sysnr;
    bool logged_on;  // to XMI before the call
    velotrix::FunctionCall call;
    std::optional<FailedStep> fault;  // none: the call succeeds
    const char* subject;
    bool call_failed;  // the call itself failed before the fault
    Steps told;
  };
  const Case cases[] = {
      // Ended before it was sent.
      {0, false, versions_get("*"), FailedStep::kCreateTable, "VERSIONS", false, {}},
      {1, false, wp_list_read("MONITOR"), FailedStep::kCreateTable, "WP_LIST_NAMES", false, {}},
      {2, false, versions_get("*"), FailedStep::kInstallStructure, "SXMIVERS", false, {}},
      {3, false, wp_list_read("MONITOR"), FailedStep::kInstallStructure, "WPLISTNMS", false, {}},
      {4, false, versions_get("*"), FailedStep::kReadRows, "VERSIONS", false, kBothSteps},
      {5, false, versions_get("*"), FailedStep::kDeleteTable, "VERSIONS", false, kBothSteps},
      {6, true, wp_list_read("MONITOR"), FailedStep::kDeleteTable, "SRV_LIST_NUMBERS", false,
       kBothSteps},
      // The tables are deleted after a call that failed too.
      {6, false, wp_list_read("MONITOR"), FailedStep::kDeleteTable, "SRV_LIST_NUMBERS", true,
       kBothSteps},
      // A table that comes back empty has no row to get.
      {7, true, wp_list_read("MONITOR"), std::nullopt, "", false, kBothSteps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sysnr) + (c.logged_on ? " logged on" : ""));
    CoreLibrary library;
    velotrix::OpenOutcome open = library.open(server_request(host, c.sysnr, "100", "U", "p"));
    ASSERT_NE(open.connection, nullptr) << open.failure.reason;
    ASSERT_EQ(run(*open.connection, other_function("Z_BEFORE")).failure().kind,
              FailureKind::kSystemException);
    if (c.logged_on) {
      ASSERT_TRUE(logon_ok(*open.connection).outcome.ok());
    }
    const std::string trace_before = raw_trace();
    const SeamCall r = run(*open.connection, c.call);
    EXPECT_EQ(r.told, c.told);
    EXPECT_EQ(r.outcome.ok(), !c.fault.has_value());
    if (!c.fault || !r.outcome.failure) continue;
    const RfcFailure& f = *r.outcome.failure;
    EXPECT_EQ(f.kind, FailureKind::kLibraryFault);
    EXPECT_EQ(f.step, *c.fault);
    EXPECT_EQ(f.subject, c.subject);
    EXPECT_EQ(f.exception, "");
    EXPECT_TRUE(f.ends_run());
    // The record as the fault left it, or as the failed call made it.
    const char* record = c.call_failed ? "SXMI_XMB_WP_LIST_READ: exception NOT_LOGGED_ON"
                                       : "Z_BEFORE: exception CALL_FUNCTION_NOT_FOUND";
    ASSERT_TRUE(f.record.has_value());
    EXPECT_EQ(f.record->message, record);
    EXPECT_EQ(f.reason, record);
    if (!c.call_failed) {
      EXPECT_EQ(raw_trace(), trace_before);
    }
  }
}

// A library installs each structure once: a fault on a later system no
// longer hits it.
TEST_F(Rfclib, AStructureIsInstalledOncePerLibrary) {
  start(R"({"systems":[{"name":"CLEAN","host":"{HOST}","sysnr":"00"},
    {"name":"FAULTY","host":"{HOST}","sysnr":"01","library_faults":["RfcInstallStructure"]}]})");
  CoreLibrary library;
  velotrix::OpenOutcome clean = library.open(server_request(host, 0, "100", "U", "p"));
  ASSERT_NE(clean.connection, nullptr) << clean.failure.reason;
  EXPECT_TRUE(run(*clean.connection, versions_get("*")).outcome.ok());
  velotrix::OpenOutcome faulty = library.open(server_request(host, 1, "100", "U", "p"));
  ASSERT_NE(faulty.connection, nullptr) << faulty.failure.reason;
  EXPECT_TRUE(run(*faulty.connection, versions_get("*")).outcome.ok());
  // The first structure of the call not installed yet.
  const SeamCall other = run(*faulty.connection, wp_list_read("MONITOR"));
  ASSERT_FALSE(other.outcome.ok());
  EXPECT_EQ(other.failure().kind, FailureKind::kLibraryFault);
  EXPECT_EQ(other.failure().step, FailedStep::kInstallStructure);
  EXPECT_EQ(other.failure().subject, "SRVLISTNUM");
}

// ---- handles ---------------------------------------------------------------------------

TEST_F(Rfclib, HandlesCountFromOneAndCloseZeroClosesThemAll) {
  start(prd());
  // A fresh process: rfcprobe opens twice, calls, and closes all at once.
  write_text("password", "Secret1\n");
  const std::string command = std::string(RFCPROBE_PATH) + " --twice " + host +
                              " 0 100 MONITOR E < password > probe.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_text("probe.out");
  EXPECT_EQ(read_text("probe.out"),
            "fresh key='' status='' message='' internal=''\n"
            "open 1\n"
            "open 2\n"
            "RfcCall 0\n"
            "RfcReceive 0\n"
            "row 'XMB0.1       '\n"
            "closed\n");
  const std::vector<std::string> lines = wait_log(5);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], R"({"event":"close","system":"PRD"})");
  EXPECT_EQ(lines[4], R"({"event":"close","system":"PRD"})");

  // In this process: each open takes the next number, a closed handle is dead.
  const Handle a = open_prd();
  const Handle b = open_prd();
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
  close_connection(a);
  EXPECT_EQ(call_plain(a, "Z_X").call_rc, kFailure);
  EXPECT_EQ(last_failure().message, "connection to partner broken");
  EXPECT_EQ(call_plain(b, "Z_X").receive_rc, kSystemException);
  close_connection(0);
  EXPECT_EQ(call_plain(b, "Z_X").call_rc, kFailure);
  EXPECT_EQ(open_prd(), b + 1);
}

TEST_F(Rfclib, ReceiveWithoutAnAcceptedCallFails) {
  start(prd());
  const Handle h = open_prd();
  ASSERT_NE(h, 0u);
  char* exception = nullptr;
  EXPECT_EQ(receive_answer(h, {}, {}, &exception), kFailure);
  EXPECT_EQ(exception, nullptr);
  EXPECT_EQ(last_failure().message, "no call waiting for its answer");
  // A call whose answer is never received does not confuse the next one.
  ASSERT_EQ(send_call(h, "Z_UNKNOWN", {}, {}), kOk);
  const CoreCall next = call_plain(h, "SXMI_LOGOFF");
  EXPECT_EQ(next.receive_rc, kException);
  EXPECT_EQ(next.exception, "NOT_LOGGED_ON");
}

// ---- the trace file --------------------------------------------------------------------

TEST_F(Rfclib, TraceBlocksAreAppendedWithLocalTimeAndLineFeeds) {
  start(prd());
  write_text("Dev_Rfc.Trc", "old content\n");
  EXPECT_EQ(open_server(host, 1, "100", "U", "p"), 0u);
  const Handle h = open_prd();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(call_plain(h, "Z_GONE").receive_rc, kSystemException);
  EXPECT_TRUE(core_library().writes_own_trace());
  const std::string raw = raw_trace();
  EXPECT_EQ(raw.find('\r'), std::string::npos);
  EXPECT_EQ(without_times(raw),
            "old content\n" + block("RfcOpen", "partner '" + host + ":3301' not reached") +
                block("RfcReceive", "Z_GONE: exception CALL_FUNCTION_NOT_FOUND"));
  // The header's time is the local time of the failure.
  char now[32];
  const time_t t = time(nullptr);
  struct tm local {};
  localtime_r(&t, &local);
  std::strftime(now, sizeof now, "%Y-%m-%d %H:", &local);
  EXPECT_NE(raw.find(std::string("**** ERROR RfcOpen ") + now), std::string::npos) << raw;
}

}  // namespace

}  // namespace standin
