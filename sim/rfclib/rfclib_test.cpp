// The RFC library stand-in against a real sapsim process on loopback
// addresses: endpoints, destination file, logon, the four modules, every
// scripted directive, library faults, the error callback, the trace file and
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

// The stand-ins' core, in-process.
using namespace standin;

namespace {

using Clock = std::chrono::steady_clock;

// The system PRD on {HOST}:3300 with one account, plus `extra` members.
std::string prd(const std::string& extra = "") {
  return R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
    "work_processes":[{"WP_NO":"01","WP_TYP":"DIA","WP_MANDT":"100","WP_BNAME":"SMITH","count":2},
                      {"WP_NO":"03","WP_TYP":"BTC","WP_WAITINF":"waiting for a long time, longer than forty"}])" +
         extra + "}]}";
}

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class Rfclib : public SimTest {
 protected:
  RfcHandle open_prd() { return open_server(host, 0, "100", "MONITOR     ", "Secret1   "); }

  // sapsim writes its lines as it serves: wait until `n` are there.
  std::vector<std::string> wait_log(std::size_t n) {
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    std::vector<std::string> lines = log_lines();
    while (lines.size() < n && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lines = log_lines();
    }
    return lines;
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
  const RfcHandle h7 = open_server(host + "   ", 7, "100", "MONITOR     ", "x");
  ASSERT_NE(h7, 0u) << last_error().message;
  const RfcHandle h0 = open_server(host, 0, "100", "MONITOR     ", "x");
  ASSERT_NE(h0, 0u) << last_error().message;
  EXPECT_EQ(h0, h7 + 1);
  RfcClose(h7);
  wait_log(3);  // the two connections' lines could come in either order
  RfcClose(h0);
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
  const RfcHandle a = open_gateway(host.c_str(), "sapgw05  ", "100", "U", "p");
  ASSERT_NE(a, 0u) << last_error().message;
  const RfcHandle b = open_gateway((host + " ").c_str(), "4711", "100", "U", "p");
  ASSERT_NE(b, 0u) << last_error().message;
  const std::vector<std::string> lines = wait_log(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(R"("system":"GW5")"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("system":"P4711")"), std::string::npos);
}

TEST_F(Rfclib, OpensThatFailBeforeConnectingNameTheirReason) {
  struct Case {
    const char* name;
    std::function<RfcHandle()> open;
    std::string reason;
  };
  const std::string other_port = host + ":3342";
  const Case cases[] = {
      {"nothing listens", [&] { return open_server(host, 42, "100", "U", "p"); },
       "partner '" + other_port + "' not reached"},
      {"null host", [] { return open_server(std::string(), 0, "100", "U", "p"); },
       "no partner host name given"},
      {"private address", [] { return open_server("10.1.2.3", 0, "100", "U", "p"); },
       "partner '10.1.2.3' is not a local simulator"},
      {"host name", [] { return open_server("localhost  ", 0, "100", "U", "p"); },
       "partner 'localhost' is not a local simulator"},
      {"gateway elsewhere", [] { return open_gateway("192.168.0.1", "sapgw00", "100", "U", "p"); },
       "partner '192.168.0.1' is not a local simulator"},
      {"system number 100", [&] { return open_server(host, 100, "100", "U", "p"); },
       "invalid system number 100"},
      {"bad service", [&] { return open_gateway(host.c_str(), "sapgw1", "100", "U", "p"); },
       "invalid service 'sapgw1'"},
      {"null service", [&] { return open_gateway(host.c_str(), nullptr, "100", "U", "p"); },
       "invalid service ''"},
      {"null gateway host", [] { return open_gateway(nullptr, "3300", "100", "U", "p"); },
       "no partner host name given"},
  };
  std::string expected;
  for (const Case& c : cases) {
    const auto started = Clock::now();
    EXPECT_EQ(c.open(), 0u) << c.name;
    EXPECT_LT(ms_since(started), 2000) << c.name;
    const ErrorRecord e = last_error();
    EXPECT_EQ(e.key, "RFC_ERROR_COMMUNICATION") << c.name;
    EXPECT_EQ(e.message, c.reason) << c.name;
    EXPECT_EQ(e.status, "");
    EXPECT_EQ(e.internal_status, "");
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
  RfcErrorInfo error;
  std::memset(&error, 0, sizeof error);
  const RfcHandle a = RfcOpenEx("CLIENT=100 USER=monitor PASSWD=Secret1 LANG=D DEST=PRD", &error);
  ASSERT_NE(a, 0u) << last_error().message;
  const RfcHandle b = RfcOpenEx("CLIENT=200  USER=X PASSWD=  LANG=D DEST=VIAGW", &error);
  ASSERT_NE(b, 0u) << last_error().message;
  ASSERT_TRUE(call_versions_get(a, "*", nullptr).rc() == 0);
  RfcClose(0);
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
    const char* key;
    const char* reason;
  };
  const Case cases[] = {
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=NONE", "RFC_ERROR_COMMUNICATION",
       "destination NONE not found in SapRfc.ini"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=HALF", "RFC_ERROR_COMMUNICATION",
       "destination HALF not found in SapRfc.ini"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=FAR", "RFC_ERROR_COMMUNICATION",
       "partner '10.0.0.1' is not a local simulator"},
      {"CLIENT=100 USER=U PASSWD=Pw1 LANG=D DEST=BIG", "RFC_ERROR_COMMUNICATION",
       "invalid system number 123"},
      {"CLIENT=100 USER=U PASSWD=Pw1 with blank LANG=D DEST=PRD", "RFC_ERROR_COMMUNICATION",
       "invalid connect string"},
      {"CLIENT=100 CLIENT=100 DEST=PRD", "RFC_ERROR_COMMUNICATION", "invalid connect string"},
      {"CLIENT=100 SYSNR=00 DEST=PRD", "RFC_ERROR_COMMUNICATION", "invalid connect string"},
      {"CLIENT=100 USER=U PASSWD=Pw1", "RFC_ERROR_COMMUNICATION", "invalid connect string"},
  };
  std::string expected;
  for (const Case& c : cases) {
    RfcErrorInfo error;
    std::memset(&error, 0, sizeof error);
    EXPECT_EQ(RfcOpenEx(c.connect_string, &error), 0u) << c.connect_string;
    EXPECT_STREQ(error.key, c.key);
    EXPECT_STREQ(error.message, c.reason);
    EXPECT_EQ(last_error().message, c.reason);
    expected += block("RfcOpenEx", c.reason);
  }
  EXPECT_EQ(RfcOpenEx(nullptr, nullptr), 0u);
  expected += block("RfcOpenEx", "invalid connect string");
  std::remove("SapRfc.ini");
  EXPECT_EQ(RfcOpenEx("DEST=PRD", nullptr), 0u);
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
      other_ends.push_back(open(name, O_RDWR | O_NONBLOCK));
    }
  };
  RfcHandle h = 1;
  EXPECT_TRUE(ends_within(
      2000, [&] { h = RfcOpenEx("DEST=PRD CLIENT=100 USER=U PASSWD=p", nullptr); }, release));
  for (const int fd : other_ends) close(fd);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(last_error().message, "destination PRD not found in SapRfc.ini");
}

// ---- logon -----------------------------------------------------------------------

TEST_F(Rfclib, LogonAcceptedRejectedOrUnknownClient) {
  start(prd());
  const RfcHandle ok = open_server(host, 0, "100", "monitor     ", "Secret1   ", "E");
  ASSERT_NE(ok, 0u) << last_error().message;
  EXPECT_EQ(open_server(host, 0, "100", "MONITOR     ", "secret1   "), 0u);
  ErrorRecord e = last_error();
  EXPECT_EQ(e.key, "RFC_ERROR_LOGON_FAILURE");
  EXPECT_EQ(e.message, "Name or password is incorrect (repeat logon)");
  EXPECT_EQ(open_server(host, 0, "999", "MONITOR     ", "Secret1   "), 0u);
  e = last_error();
  EXPECT_EQ(e.key, "RFC_ERROR_LOGON_FAILURE");
  EXPECT_EQ(e.message, "Client 999 is not available in this system");
  RfcClose(ok);
  EXPECT_EQ(trace(), block("RfcOpen", "Name or password is incorrect (repeat logon)") +
                         block("RfcOpen", "Client 999 is not available in this system"));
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
  EXPECT_NE(open_server(host, 0, "", "", ""), 0u);
  EXPECT_NE(open_server(host, 0, nullptr, nullptr, nullptr, nullptr), 0u);
}

// ---- the four modules --------------------------------------------------------------

TEST_F(Rfclib, ASensorRunThroughAllFourModules) {
  start(prd(
      R"(,"versions":[{"interface":"XAL","version":"1.0"},{"interface":"XMB","version":"0.1"}])"));
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u) << last_error().message;

  std::vector<std::string> rows;
  CallResult r = call_versions_get(h, "*", &rows);
  EXPECT_EQ(r.call_rc, 0);
  EXPECT_EQ(r.receive_rc, 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"XAL1.0       ", "XMB0.1       "}));
  r = call_versions_get(h, "XMB", &rows);
  EXPECT_EQ(r.rc(), 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"XMB0.1       "}));

  std::string session;
  r = call_logon(h, "ACME", "VELOTRIX", "XMB", "0.1", &session);
  EXPECT_EQ(r.rc(), 0);
  EXPECT_EQ(session.size(), 24u);
  EXPECT_EQ(session.find_first_not_of("0123456789ABCDEF"), std::string::npos) << session;

  int entries = -1;
  r = call_wp_list_read(h, "MONITOR", &entries, &rows);
  EXPECT_EQ(r.rc(), 0);
  EXPECT_EQ(entries, 3);
  ASSERT_EQ(rows.size(), 3u);
  const std::string dia =
      "01DIA" + std::string(42, ' ') + "100SMITH       " + std::string(111, ' ');
  EXPECT_EQ(rows[0], dia);
  EXPECT_EQ(rows[1], dia);
  EXPECT_EQ(rows[2], "03BTC" + std::string(120, ' ') + "waiting for a long time, longer than for" +
                         std::string(8, ' '));

  r = call_logoff(h, "XMB");
  EXPECT_EQ(r.rc(), 0);
  RfcClose(h);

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

TEST_F(Rfclib, ImportedCharactersAreBlankFilledOrCutToTheCallersWidth) {
  start(prd());
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  std::string wide;
  ASSERT_EQ(call_logon(h, "ACME", "VELOTRIX", "XMB", "0.1", &wide, 30).rc(), 0);
  EXPECT_EQ(wide.substr(24), std::string(6, ' '));
  std::string narrow;
  ASSERT_EQ(call_logon(h, "ACME", "VELOTRIX", "XMB", "0.1", &narrow, 10).rc(), 0);
  EXPECT_EQ(narrow.size(), 10u);
  EXPECT_EQ(narrow.find(' '), std::string::npos);
}

TEST_F(Rfclib, EachModuleRaisesItsExceptions) {
  start(prd());
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  struct Case {
    std::function<CallResult()> call;
    int rc;
    const char* exception;
    const char* key;
  };
  const Case cases[] = {
      {[&] { return call_wp_list_read(h, "MONITOR", nullptr, nullptr); }, 2, "NOT_LOGGED_ON",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_logoff(h, "XMB"); }, 2, "NOT_LOGGED_ON",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_logon(h, "", "VELOTRIX", "XMB", "0.1", nullptr); }, 2,
       "EXTCOMPANY_OR_PRODUCT_EMPTY", "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_logon(h, "ACME", "   ", "XMB", "0.1", nullptr); }, 2,
       "EXTCOMPANY_OR_PRODUCT_EMPTY", "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_logon(h, "ACME", "VELOTRIX", "XAL", "0.1", nullptr); }, 2,
       "INTERFACE_NOT_SUPPORTED", "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_logon(h, "ACME", "VELOTRIX", "XMB", "", nullptr); }, 2,
       "VERSION_NOT_SUPPORTED", "RFC_ERROR_APPLICATION_EXCEPTION"},
      {[&] { return call_other(h, "RFC_PING"); }, 3, "CALL_FUNCTION_NOT_FOUND",
       "RFC_ERROR_SYSTEM_FAILURE"},
  };
  std::string expected;
  for (const Case& c : cases) {
    const CallResult r = c.call();
    EXPECT_EQ(r.call_rc, 0) << c.exception;
    EXPECT_EQ(r.receive_rc, c.rc) << c.exception;
    EXPECT_EQ(r.exception, c.exception);
    const ErrorRecord e = last_error();
    EXPECT_EQ(e.key, c.key) << c.exception;
    const std::string function = e.message.substr(0, e.message.find(':'));
    EXPECT_EQ(e.message, function + ": exception " + c.exception);
    expected += block("RfcReceive", e.message);
  }
  EXPECT_EQ(trace(), expected);
  // The connection goes on working after every exception.
  EXPECT_EQ(logon_ok(h).rc(), 0);
  EXPECT_EQ(call_logoff(h, "XMB").rc(), 0);
  EXPECT_EQ(call_logoff(h, "XMB").exception, "NOT_LOGGED_ON");
}

TEST_F(Rfclib, AnExceptionNameStaysValidUntilTheNextCallOnItsHandle) {
  start(prd());
  const RfcHandle h = open_prd();
  const RfcHandle other = open_prd();
  ASSERT_NE(h, 0u);
  ASSERT_NE(other, 0u);
  const RfcParameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable tables[] = {{nullptr, 0, 0, nullptr}};
  ASSERT_EQ(RfcCall(h, "SXMI_LOGOFF", none, tables), 0);
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(h, none, tables, &exception), 2);
  ASSERT_NE(exception, nullptr);
  // Work on another handle and more opens do not touch it.
  EXPECT_EQ(call_other(other, "Z_OTHER").exception, "CALL_FUNCTION_NOT_FOUND");
  for (int i = 0; i < 20; ++i) RfcClose(open_prd());
  EXPECT_STREQ(exception, "NOT_LOGGED_ON");
}

// ---- the open directive -----------------------------------------------------------

TEST_F(Rfclib, OpenDirectiveDelaysDropsGarblesOrRejects) {
  struct Case {
    const char* name;
    const char* open;
    bool opens;
    const char* key;
    std::string trace;
    const char* log_open_tail;  // the end of the open line
    bool disconnect;
  };
  const Case cases[] = {
      {"delay", R"({"delay_ms":300})", true, "", "", R"("logon":"ok"})", false},
      {"drop", R"({"drop":true})", false, "RFC_ERROR_COMMUNICATION",
       block("RfcOpen", "connection to partner broken"), R"("logon":"ok","drop":true})", true},
      {"garbage", R"({"garbage":true})", false, "RFC_ERROR_COMMUNICATION",
       block("RfcOpen", "connection to partner broken"), R"("logon":"ok","garbage":true})", true},
      {"reject", R"({"reject":true})", false, "RFC_ERROR_LOGON_FAILURE",
       block("RfcOpen", "Name or password is incorrect (repeat logon)"), R"("logon":"rejected"})",
       true},
      {"reject with reason", R"({"reject":true,"reason":"User MONITOR is locked"})", false,
       "RFC_ERROR_LOGON_FAILURE", block("RfcOpen", "User MONITOR is locked"),
       R"("logon":"rejected"})", true},
      {"reject with lines", R"({"reject":true,"trace_lines":["first line","     ======> second"]})",
       false, "RFC_ERROR_LOGON_FAILURE",
       "**** ERROR RfcOpen {TIME}\nfirst line\n     ======> second\n", R"("logon":"rejected"})",
       true},
      {"reject with no lines", R"({"reject":true,"trace_lines":[]})", false,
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
    const RfcHandle h = open_prd();
    EXPECT_EQ(h != 0, c.opens);
    if (std::string(c.name) == "delay") {
      EXPECT_GE(ms_since(started), 300);
    }
    if (!c.opens) {
      EXPECT_EQ(last_error().key, c.key);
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
    if (h != 0) RfcClose(h);
  }
}

TEST_F(Rfclib, AnOpenWithoutAnswerGivesUpAfterTenSeconds) {
  start(prd(R"(,"open":{"delay_ms":12000})"));
  const auto started = Clock::now();
  EXPECT_EQ(open_prd(), 0u);
  const long long waited = ms_since(started);
  EXPECT_GE(waited, 9900);
  EXPECT_LT(waited, 11500);
  EXPECT_EQ(last_error().message, "partner '" + host + ":3300' not reached");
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
  const RfcHandle h = open_prd();
  const long long waited = ms_since(started);
  EXPECT_EQ(h, 0u);
  if (h != 0) RfcClose(h);
  EXPECT_GE(waited, 9900);
  EXPECT_LT(waited, 11000);
  const std::string reason = "partner '" + host + ":3300' not reached";
  EXPECT_EQ(last_error().message, reason);
  EXPECT_EQ(trace(), block("RfcOpen", reason));
}

// ---- the functions directives ------------------------------------------------------

struct DirectiveCase {
  const char* name;
  const char* directive;  // members of the SXMI_VERSIONS_GET directive, without "at"
  int rc;                 // the code that RfcCall or RfcReceive meets
  const char* exception;  // as RfcReceive names it
  const char* key;
  const char* message;
  const char* trace_body;  // after the header line; null: no block at all
  const char* log_tail;    // the end of the call line
};

const DirectiveCase kDirectives[] = {
    {"rc 1", R"("rc":1)", 1, "", "RFC_ERROR_SYSTEM_FAILURE", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n", R"("rc":1,"exception":""})"},
    {"rc 2", R"("rc":2)", 2, "SIMULATED_EXCEPTION", "RFC_ERROR_APPLICATION_EXCEPTION",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":2,"exception":"SIMULATED_EXCEPTION"})"},
    {"rc 2 named", R"("rc":2,"exception":"NO_VERSIONS")", 2, "NO_VERSIONS",
     "RFC_ERROR_APPLICATION_EXCEPTION", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n", R"("rc":2,"exception":"NO_VERSIONS"})"},
    {"rc 3", R"("rc":3,"exception":"SYSTEM_BUSY")", 3, "SYSTEM_BUSY", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":3,"exception":"SYSTEM_BUSY"})"},
    {"rc 7", R"("rc":7)", 7, "", "RFC_ERROR_SYSTEM_FAILURE", "SXMI_VERSIONS_GET: simulated failure",
     "ERROR       SXMI_VERSIONS_GET: simulated failure\n", R"("rc":7,"exception":""})"},
    {"rc -4", R"("rc":-4)", -4, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       SXMI_VERSIONS_GET: simulated failure\n",
     R"("rc":-4,"exception":""})"},
    {"reason", R"("rc":1,"reason":"Timeout during allocate")", 1, "", "RFC_ERROR_SYSTEM_FAILURE",
     "Timeout during allocate", "ERROR       Timeout during allocate\n",
     R"("rc":1,"exception":""})"},
    {"trace lines", R"("rc":2,"trace_lines":["ERROR       one","   x  ======> two"])", 2,
     "SIMULATED_EXCEPTION", "RFC_ERROR_APPLICATION_EXCEPTION",
     "SXMI_VERSIONS_GET: simulated failure", "ERROR       one\n   x  ======> two\n",
     R"("rc":2,"exception":"SIMULATED_EXCEPTION"})"},
    {"no trace lines", R"("rc":1,"trace_lines":[])", 1, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", "", R"("rc":1,"exception":""})"},
    {"no trace", R"("rc":1,"trace":false)", 1, "", "RFC_ERROR_SYSTEM_FAILURE",
     "SXMI_VERSIONS_GET: simulated failure", nullptr, R"("rc":1,"exception":""})"},
    {"drop", R"("drop":true)", 1, "", "RFC_ERROR_COMMUNICATION", "connection to partner broken",
     "ERROR       connection to partner broken\n", R"("rc":0,"exception":"","drop":true})"},
    {"garbage", R"("garbage":true)", 1, "", "RFC_ERROR_COMMUNICATION",
     "connection to partner broken", "ERROR       connection to partner broken\n",
     R"("rc":0,"exception":"","garbage":true})"},
    {"delay", R"("delay_ms":300)", 0, "", "", "", nullptr, R"("rc":0,"exception":""})"},
    {"rows", R"("rows":[{"interface":"XMB","version":"1.10"},{"interface":"ABC","version":"XMB"}])",
     0, "", "", "", nullptr, R"("rc":0,"exception":""})"},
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
      const RfcHandle h = open_prd();
      ASSERT_NE(h, 0u);
      // A known last error, to see whether the call replaces it.
      EXPECT_EQ(call_other(h, "Z_BEFORE").receive_rc, 3);
      std::remove("Dev_Rfc.Trc");

      std::vector<std::string> rows;
      const auto started = Clock::now();
      const CallResult r = call_versions_get(h, "*", &rows);
      const long long took = ms_since(started);
      if (at_call) {
        EXPECT_EQ(r.call_rc, c.rc);
        EXPECT_EQ(r.receive_rc, c.rc == 0 ? 0 : -1);
        EXPECT_EQ(r.exception, "");
      } else {
        EXPECT_EQ(r.call_rc, 0);
        EXPECT_EQ(r.receive_rc, c.rc);
        EXPECT_EQ(r.exception, c.exception);
      }
      if (c.rc != 0) {
        const ErrorRecord e = last_error();
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.message, c.message);
      } else {
        EXPECT_EQ(last_error().message, "Z_BEFORE: exception CALL_FUNCTION_NOT_FOUND");
      }
      const std::string operation = at_call ? "RfcCall" : "RfcReceive";
      EXPECT_EQ(trace(), c.trace_body == nullptr
                             ? std::string()
                             : "**** ERROR " + operation + " {TIME}\n" + c.trace_body);
      if (std::string(c.name) == "delay") {
        EXPECT_GE(took, 300);
      }
      if (std::string(c.name) == "rows") {
        EXPECT_EQ(rows, (std::vector<std::string>{"XMB1.10      ", "ABCXMB       "}));
      } else if (c.rc == 0) {
        EXPECT_EQ(rows, (std::vector<std::string>{"XMB0.1       "}));
      }
      const bool broken = c.message == std::string("connection to partner broken");
      if (broken) {
        // The connection is gone: a further call fails the same way.
        EXPECT_EQ(call_other(h, "Z_AFTER").call_rc, 1);
      }
      RfcClose(h);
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
    const RfcHandle h = open_prd();
    ASSERT_NE(h, 0u);
    const RfcParameter none[] = {{nullptr, 0, 0, 0, nullptr}};
    const RfcTable tables[] = {{nullptr, 0, 0, nullptr}};
    auto started = Clock::now();
    ASSERT_EQ(RfcCall(h, "SXMI_LOGOFF", none, tables), 0);
    const long long call_ms = ms_since(started);
    started = Clock::now();
    char* exception = nullptr;
    EXPECT_EQ(RfcReceive(h, none, tables, &exception), 2);
    const long long receive_ms = ms_since(started);
    // sapsim starts the delay when the call arrives, which may be before
    // RfcCall has returned: a delay at receive is measured from the call.
    EXPECT_GE(at_call ? call_ms : call_ms + receive_ms, 400);
    EXPECT_LT(at_call ? receive_ms : call_ms, 200);
    RfcClose(h);
  }
}

TEST_F(Rfclib, ReasonAndTraceSettingsApplyToAModulesOwnException) {
  start(prd(R"(,"functions":{"SXMI_LOGOFF":{"reason":"not logged on, says the script"},
                             "SXMI_XMB_WP_LIST_READ":{"trace":false}})"));
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(call_wp_list_read(h, "MONITOR", nullptr, nullptr).exception, "NOT_LOGGED_ON");
  EXPECT_EQ(last_error().message, "SXMI_XMB_WP_LIST_READ: exception NOT_LOGGED_ON");
  EXPECT_EQ(raw_trace(), "");
  EXPECT_EQ(call_logoff(h, "XMB").exception, "NOT_LOGGED_ON");
  EXPECT_EQ(trace(), block("RfcReceive", "not logged on, says the script"));
}

// ---- the error callback -------------------------------------------------------------

[[noreturn]] void exiting_handler(const char* operation) {
  const ErrorRecord e = last_error();
  std::fprintf(stderr, "handler %s: %s: %s\n", operation, e.key.c_str(), e.message.c_str());
  RfcClose(0);
  std::fflush(stderr);
  _exit(3);
}

void install(RfcErrorHandler handler) {
  const RfcEnvironmentRecord environment{handler, nullptr};
  RfcEnvironment(&environment);
}

TEST_F(Rfclib, TheHandlerIsCalledWhenTheConnectionBreaksOrAnswersGarbage) {
  struct Case {
    const char* directive;
    const char* operation;
  };
  const Case cases[] = {
      {R"({"drop":true,"at":"call"})", "RfcCall"},
      {R"({"drop":true})", "RfcReceive"},
      {R"({"garbage":true,"at":"call"})", "RfcCall"},
      {R"({"garbage":true,"at":"receive"})", "RfcReceive"},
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
          install(exiting_handler);
          const RfcHandle keep = open_prd();
          const RfcHandle h = open_prd();
          if (keep == 0 || h == 0) _exit(10);
          logon_ok(h);
          _exit(11);  // not reached: the handler ends the process
        },
        ::testing::ExitedWithCode(3),
        std::string("handler ") + c.operation +
            ": RFC_ERROR_COMMUNICATION: connection to partner broken");
    EXPECT_EQ(trace(), block(c.operation, "connection to partner broken"));
    // RfcClose(0) in the handler closed the other connection too.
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

TEST_F(Rfclib, WithoutAHandlerABrokenConnectionReturnsOne) {
  start(prd(R"(,"functions":{"SXMI_LOGON":{"drop":true}})"));
  install(nullptr);
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  const CallResult r = logon_ok(h);
  EXPECT_EQ(r.call_rc, 0);
  EXPECT_EQ(r.receive_rc, 1);
  EXPECT_EQ(last_error().key, "RFC_ERROR_COMMUNICATION");
  RfcClose(h);  // closing a broken connection is harmless
  RfcClose(h);
  RfcClose(12345);
}

TEST_F(Rfclib, FailedOpensNeverCallTheHandler) {
  start(prd(R"(,"open":{"garbage":true})"));
  install(exiting_handler);  // would end this test process
  EXPECT_EQ(open_prd(), 0u);
  EXPECT_EQ(open_server(host, 9, "100", "U", "p"), 0u);
  EXPECT_EQ(open_server("10.0.0.1", 0, "100", "U", "p"), 0u);
  EXPECT_EQ(RfcOpenEx("BAD", nullptr), 0u);
  install(nullptr);
}

// ---- library faults ----------------------------------------------------------------

TEST_F(Rfclib, LibraryFaultsComeWithTheOpenAndAreReplacedByTheNextOne) {
  start(R"({"systems":[{"name":"FAULTY","host":"{HOST}","sysnr":"00","library_faults":
             ["ItCreate VERSIONS","ItGetLine WP_LIST_NAMES","ItDelete SRV_LIST_NUMBERS",
              "RfcInstallStructure WPLISTNMS"]},
            {"name":"ALLSTRUCT","host":"{HOST}","sysnr":"01","library_faults":["RfcInstallStructure"]},
            {"name":"CLEAN","host":"{HOST}","sysnr":"02"}]})");
  const RfcStructureElement element[] = {{"F", kRfcTypeChar, 1, 0, 0}};
  RfcTypeHandle type = 0;
  // Before any open nothing fails.
  ItHandle t = ItCreate("VERSIONS", 13, 0, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ItDelete(t), 0);

  const RfcHandle faulty = open_server(host, 0, "100", "U", "p");
  ASSERT_NE(faulty, 0u);
  EXPECT_EQ(call_other(faulty, "Z_NOTHING").receive_rc, 3);
  const ErrorRecord before = last_error();
  const std::string trace_before = raw_trace();

  EXPECT_EQ(ItCreate("VERSIONS", 13, 0, 0), nullptr);
  ItHandle wp = ItCreate("WP_LIST_NAMES", 173, 0, 0);
  ItHandle srv = ItCreate("SRV_LIST_NUMBERS", 6, 0, 0);
  ASSERT_NE(wp, nullptr);
  ASSERT_NE(srv, nullptr);
  EXPECT_NE(RfcInstallStructure("WPLISTNMS", element, 1, &type), 0);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(RfcInstallStructure("SXMIVERS", element, 1, &type), 0);
  EXPECT_NE(type, 0u);
  ASSERT_EQ(logon_ok(faulty).rc(), 0);
  const RfcParameter exporting[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable tables[] = {
      {"SRV_LIST_NUMBERS", 16, 1, srv}, {"WP_LIST_NAMES", 13, 1, wp}, {nullptr, 0, 0, nullptr}};
  ASSERT_EQ(RfcCall(faulty, "SXMI_XMB_WP_LIST_READ", exporting, tables), 0);
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(faulty, exporting, tables, &exception), 0);
  EXPECT_EQ(ItFill(wp), 0u);  // the scenario has no work processes
  EXPECT_NE(ItDelete(srv), 0);
  EXPECT_EQ(ItDelete(wp), 0);
  const ErrorRecord after = last_error();
  EXPECT_EQ(after.key, before.key);
  EXPECT_EQ(after.message, before.message);
  EXPECT_EQ(raw_trace(), trace_before);

  // Every structure fails on the next system.
  ASSERT_NE(open_server(host, 1, "100", "U", "p"), 0u);
  RfcTypeHandle other = 0;
  EXPECT_NE(RfcInstallStructure("SRVLISTNUM", element, 1, &other), 0);
  EXPECT_NE(RfcInstallStructure("SXMIVERS", element, 1, &other), 0);
  EXPECT_EQ(other, 0u);
  ItHandle versions = ItCreate("VERSIONS", 13, 0, 0);
  EXPECT_NE(versions, nullptr);  // the earlier faults are gone
  EXPECT_EQ(ItDelete(versions), 0);

  // A clean system clears them all.
  ASSERT_NE(open_server(host, 2, "100", "U", "p"), 0u);
  EXPECT_EQ(RfcInstallStructure("WPLISTNMS", element, 1, &other), 0);
  EXPECT_EQ(ItDelete(srv), 0);
}

TEST_F(Rfclib, ItGetLineFaultHitsOnlyItsTable) {
  start(prd(R"(,"library_faults":["ItGetLine VERSIONS"])"));
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  ItHandle versions = ItCreate("VERSIONS", 13, 0, 0);
  const RfcParameter exporting[] = {{"INTERFACE", 9, kRfcTypeChar, 3, const_cast<char*>("*  ")},
                                    {nullptr, 0, 0, 0, nullptr}};
  const RfcParameter importing[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable tables[] = {{"VERSIONS", 8, 1, versions}, {nullptr, 0, 0, nullptr}};
  ASSERT_EQ(RfcCall(h, "SXMI_VERSIONS_GET", exporting, tables), 0);
  char* exception = nullptr;
  ASSERT_EQ(RfcReceive(h, importing, tables, &exception), 0);
  EXPECT_EQ(ItFill(versions), 1u);
  EXPECT_EQ(ItGetLine(versions, 1), nullptr);
  EXPECT_EQ(ItDelete(versions), 0);
  ItHandle other = ItCreate("OTHER", 2, 0, 0);
  EXPECT_NE(other, nullptr);
  EXPECT_EQ(ItDelete(other), 0);
}

// ---- handles ---------------------------------------------------------------------------

TEST_F(Rfclib, HandlesCountFromOneAndCloseZeroClosesThemAll) {
  start(prd());
  // A fresh process: rfcprobe opens twice, calls, and closes with RfcClose(0).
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
  const RfcHandle a = open_prd();
  const RfcHandle b = open_prd();
  ASSERT_NE(a, 0u);
  EXPECT_EQ(b, a + 1);
  RfcClose(a);
  EXPECT_EQ(call_other(a, "Z_X").call_rc, 1);
  EXPECT_EQ(last_error().message, "connection to partner broken");
  EXPECT_EQ(call_other(b, "Z_X").receive_rc, 3);
  RfcClose(0);
  EXPECT_EQ(call_other(b, "Z_X").call_rc, 1);
  EXPECT_EQ(open_prd(), b + 1);
}

TEST_F(Rfclib, ReceiveWithoutAnAcceptedCallFails) {
  start(prd());
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  const RfcParameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable tables[] = {{nullptr, 0, 0, nullptr}};
  char* exception = nullptr;
  EXPECT_EQ(RfcReceive(h, none, tables, &exception), 1);
  EXPECT_EQ(exception, nullptr);
  // A call whose answer is never received does not confuse the next one.
  ASSERT_EQ(RfcCall(h, "Z_UNKNOWN", none, tables), 0);
  std::vector<std::string> rows;
  EXPECT_EQ(call_versions_get(h, "*", &rows).rc(), 0);
  EXPECT_EQ(rows.size(), 1u);
}

// ---- the trace file --------------------------------------------------------------------

TEST_F(Rfclib, TraceBlocksAreAppendedWithLocalTimeAndLineFeeds) {
  start(prd());
  write_text("Dev_Rfc.Trc", "old content\n");
  EXPECT_EQ(open_server(host, 1, "100", "U", "p"), 0u);
  const RfcHandle h = open_prd();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(call_other(h, "Z_GONE").receive_rc, 3);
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
