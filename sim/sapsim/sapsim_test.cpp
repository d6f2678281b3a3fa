// sapsim as a process: readiness, signals, refusal of bad scenarios and busy
// endpoints, and serving its other connections while clients misbehave.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sim/rfclib/sim_fixture.h"

namespace sapsim {

namespace {

using Clock = std::chrono::steady_clock;
using standin::gateway_request;
using standin::open_seam;
using standin::raw_connect;
using standin::raw_logon;
using standin::raw_read_frame;
using standin::raw_send;
using standin::read_text;
using standin::run;
using standin::SapsimRun;
using standin::SeamOpen;
using standin::server_request;
using standin::SimTest;
using standin::start_sapsim;
using standin::stop_sapsim;
using standin::versions_get;
using standin::wait_sapsim;
using standin::write_text;

// Whole milliseconds, rounded down, on the steady clock, so a change of the system time does not
// disturb the time limits below.
long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// True when the peer closed the connection within `ms` (no data expected).
bool closed_by_peer(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout (0) and a poll error (-1) both count as not closed.
  if (poll(&p, 1, ms) <= 0) return false;
  char c;
  // An orderly end gives 0 and a reset gives -1, and either counts as closed. A byte of data gives
  // false and is consumed, so call this only when no answer is outstanding.
  return recv(fd, &c, 1, 0) <= 0;
}

// The client, user and password match the one account of PRD in kPrd; a change there must be
// repeated here.
wire::OpenRequest logon_request() {
  return {wire::OpenVia::rfc_open, "100", "MONITOR", "Secret1", "E"};
}

// Builds the same parameters for whichever function is named, so the tests can also use it for
// SXMI_LOGOFF, where only the delay matters. The value "*  " is padded to the three characters
// that INTERFACE has in sent_parameters.
std::string call_frame(const char* function) {
  wire::CallRequest r;
  r.function = function;
  r.exporting = {{"INTERFACE", wire::ValueKind::chars, "*  ", 0}};
  r.tables = {{"VERSIONS", 13, 0, ""}};
  std::string out;
  wire::append_frame(r, out);
  return out;
}

// Sends a call and reads the acceptance and the answer; true for code 0.
bool raw_call(int fd, std::string& inbox, const char* function) {
  if (!raw_send(fd, call_frame(function))) return false;
  wire::FrameType type;
  std::string payload;
  wire::CallAccept accept;
  // The acceptance has to arrive before the answer. The inbox belongs to one connection and is
  // handed to each of its reads, so it must not be shared between sockets.
  if (!raw_read_frame(fd, inbox, type, payload) || type != wire::FrameType::accept ||
      !wire::decode(payload, accept) || accept.outcome.rc != 0) {
    return false;
  }
  wire::CallAnswer answer;
  return raw_read_frame(fd, inbox, type, payload) && type == wire::FrameType::answer &&
         wire::decode(payload, answer) && answer.outcome.rc == 0;
}

// Adds to the shared fixture a check that the server still does its ordinary work, for tests that
// first disturb it.
class Sapsim : public SimTest {
 protected:
  // A whole run through the library on system PRD (port 3300).
  void expect_library_works() {
    // System number 0 leads to port 3300 + 0, the endpoint of PRD.
    const SeamOpen s = open_seam(server_request(host, 0, "100", "MONITOR", "Secret1"));
    ASSERT_NE(s.connection, nullptr) << s.reason;
    const standin::SeamCall versions = run(*s.connection, versions_get("*"));
    EXPECT_TRUE(versions.outcome.ok());
    // kPrd gives PRD no "versions", so the single row is the default that get_system fills in.
    EXPECT_EQ(versions.rows().size(), 1u);
    EXPECT_TRUE(standin::logon_ok(*s.connection).outcome.ok());
    const standin::SeamCall read = run(*s.connection, standin::wp_list_read("MONITOR"));
    EXPECT_TRUE(read.outcome.ok());
    EXPECT_EQ(read.importing().integer, 0);
  }
};

// PRD accepts one account and delays SXMI_LOGOFF by 1.5 s, which gives tests a pending answer to
// work with. QAS has no "accounts", and the tests log on to it with made-up users.
const char* kPrd = R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
    "functions":{"SXMI_LOGOFF":{"delay_ms":1500}}},
   {"name":"QAS","host":"{HOST}","port":4100}]})";

TEST_F(Sapsim, EveryEndpointListensWhenReadyIsPrinted) {
  start(R"({"systems":[{"name":"A","host":"{HOST}","sysnr":"00"},
                       {"name":"B","host":"{HOST}","sysnr":"99"},
                       {"name":"C","host":"{HOST}","port":40000}]})");
  // The ports follow from the scenario: 3300 + 0, 3300 + 99, and 40000 as given. Each connection
  // is tried once, without a retry, so an endpoint that started to listen only after the ready
  // line would fail here.
  for (unsigned port : {3300u, 3399u, 40000u}) {
    const int fd = raw_connect(host, port);
    EXPECT_GE(fd, 0) << port;
    if (fd >= 0) close(fd);
  }
}

TEST_F(Sapsim, EndsWithStatusZeroOnTermAndInt) {
  // Each signal gets a fresh process, because the first one has ended by the time the second
  // signal is tried.
  for (int sig : {SIGTERM, SIGINT}) {
    write_text("s.json", scenario(kPrd));
    SapsimRun run;
    ASSERT_TRUE(start_sapsim({"s.json"}, run));
    // Also with a connection open and a delayed answer pending.
    const int fd = raw_connect(host, 3300);
    std::string inbox;
    ASSERT_TRUE(raw_logon(fd, inbox, logon_request()));
    // The answer is due only after 1.5 s, so it is still pending when the signal is sent just
    // below.
    ASSERT_TRUE(raw_send(fd, call_frame("SXMI_LOGOFF")));
    std::string err;
    EXPECT_EQ(stop_sapsim(run, sig, &err), 0) << sig;
    // Ending by a signal is a normal end, so nothing may appear on standard error, not even about
    // the open connection.
    EXPECT_EQ(err, "");
    close(fd);
  }
}

TEST_F(Sapsim, RefusesBadScenariosWithOneLineAndStatusTwo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string scenario;
    const char* message_start;
  };
  // One path serves all cases and is rewritten for each. In the last case it is not a scenario but
  // the ERR file that --wait-ready reads.
  const std::string s = dir + "/bad.json";
  // Faults inside a scenario expect just the "sapsim: " prefix, while faults of arguments and
  // files expect their own text. In "wait for a failure" the OUT file does not exist and ERR
  // already holds "sapsim: failed", which has to be handed on with status 2.
  const Case cases[] = {
      {"not JSON", {s}, "{\"systems\":[", "sapsim: "},
      {"unknown key",
       {s},
       R"({"systems":[{"name":"A","host":"{HOST}","sysnr":"00","colour":"red"}]})",
       "sapsim: "},
      {"wrong kind",
       {s},
       R"({"systems":[{"name":"A","host":"{HOST}","sysnr":"00","accounts":{}}]})",
       "sapsim: "},
      {"host elsewhere",
       {s},
       R"({"systems":[{"name":"A","host":"10.9.8.7","sysnr":"00"}]})",
       "sapsim: "},
      {"missing scenario", {dir + "/none.json"}, "", "sapsim: cannot read scenario"},
      {"no arguments", {}, "", "sapsim: no scenario given"},
      {"two scenarios", {s, s}, R"({"systems":[]})", "sapsim: unexpected argument"},
      {"log without file", {s, "--log"}, R"({"systems":[]})", "sapsim: --log needs a file"},
      {"log not writable",
       {"--log", dir + "/no/dir/log", s},
       R"({"systems":[]})",
       "sapsim: cannot open log file"},
      {"pid file without name",
       {s, "--pid-file"},
       R"({"systems":[]})",
       "sapsim: --pid-file needs a file"},
      {"pid file not writable",
       {"--pid-file", dir + "/no/dir/pid", s},
       R"({"systems":[]})",
       "sapsim: cannot write pid file"},
      {"wait without files", {"--wait-ready", s}, "", "sapsim: --wait-ready needs OUT and ERR"},
      {"wait for no time",
       {"--wait-ready", s, s, "0"},
       "",
       "sapsim: --wait-ready needs SECONDS from 1 to 3600"},
      {"wait for a failure",
       {"--wait-ready", dir + "/none.out", s},
       "sapsim: failed\n",
       "sapsim: failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(s, scenario(c.scenario));
    SapsimRun run;
    ASSERT_TRUE(start_sapsim(c.args, run, false));
    std::string err;
    EXPECT_EQ(wait_sapsim(run, &err), 2);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(err.rfind(c.message_start, 0), 0u) << err;
    // Needed before the next check: with an empty text, find gives npos and size() - 1 wraps round
    // to the same value, so the comparison would pass.
    ASSERT_FALSE(err.empty());
    // The first line end must also be the last character, which means exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST_F(Sapsim, WritesItsProcessIdToThePidFile) {
  write_text("s.json", scenario(kPrd));
  SapsimRun run;
  ASSERT_TRUE(start_sapsim({"--pid-file", dir + "/sapsim.pid", "s.json"}, run));
  // The file is read while the process is still running, right after the start, so it has to be
  // complete by then.
  EXPECT_EQ(read_text(dir + "/sapsim.pid"), std::to_string(run.pid) + "\n");
  EXPECT_EQ(stop_sapsim(run, SIGTERM), 0);
}

TEST_F(Sapsim, AnEndpointInUseIsRefusedWithStatusTwo) {
  start(kPrd);
  // X on port 4999 comes first and does not clash with the running server; Y takes port 3300,
  // which that server holds. The message must therefore name the second endpoint, not merely the
  // first one in the list.
  write_text("again.json", scenario(R"({"systems":[{"name":"X","host":"{HOST}","port":4999},
                                                   {"name":"Y","host":"{HOST}","sysnr":"00"}]})"));
  SapsimRun run;
  ASSERT_TRUE(start_sapsim({"again.json"}, run, false));
  std::string err;
  EXPECT_EQ(wait_sapsim(run, &err), 2);
  EXPECT_EQ(err.rfind("sapsim: cannot listen on " + host + ":3300 (Y): ", 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1);
}

TEST_F(Sapsim, KeepsServingWhileClientsSendGarbageStallOrLeave) {
  start(kPrd);
  // A client that sends bytes that are no frame is dropped.
  const int garbage = raw_connect(host, 3300);
  ASSERT_TRUE(raw_send(garbage, "GET / HTTP/1.0\r\n\r\n"));
  EXPECT_TRUE(closed_by_peer(garbage, 2000));
  close(garbage);

  // A client that announces a frame above the limit is dropped at once.
  const int oversized = raw_connect(host, 3300);
  // These four bytes are all that is sent. No payload follows, so the drop has to come from the
  // announced length and not from reading the content.
  ASSERT_TRUE(raw_send(oversized, std::string("\x7f\xff\xff\xff", 4)));
  EXPECT_TRUE(closed_by_peer(oversized, 2000));
  close(oversized);

  // A client that stops in the middle of a frame stays connected and waits.
  std::string exchange;
  wire::append_frame(wire::Hello{}, exchange);
  wire::append_frame(logon_request(), exchange);
  // Marks where the open ends and the call begins; the loop below uses it to know at which prefix
  // the server has a whole open to answer.
  const std::size_t open_length = exchange.size();
  exchange += call_frame("SXMI_VERSIONS_GET");
  const int stalled = raw_connect(host, 3300);
  // This connection is left open on purpose through the rest of the test and is looked at again
  // near the end.
  ASSERT_TRUE(raw_send(stalled, exchange.substr(0, 9)));

  // A logged-on client that then sends garbage is dropped after its open.
  const int late = raw_connect(host, 3300);
  std::string late_inbox;
  ASSERT_TRUE(raw_logon(late, late_inbox, logon_request()));
  ASSERT_TRUE(raw_send(late, std::string(wire::garbage_bytes())));
  EXPECT_TRUE(closed_by_peer(late, 2000));
  close(late);

  // Run once with the stalled client connected and again after the clients that leave, so a
  // failure shows which group did the harm.
  expect_library_works();

  // Clients that leave after every byte of an open and a call.
  for (std::size_t n = 1; n <= exchange.size(); ++n) {
    const int fd = raw_connect(host, 3300);
    ASSERT_GE(fd, 0) << n;
    ASSERT_TRUE(raw_send(fd, exchange.substr(0, n)));
    if (n == open_length || n == exchange.size()) {
      // Wait for the answer, so that the open (and the call) is in the log.
      pollfd p{fd, POLLIN, 0};
      // The result is not checked; the call only holds the close back until something arrives or 2
      // s have passed.
      poll(&p, 1, 2000);
    }
    close(fd);
  }
  // One that leaves while its delayed answer is pending.
  const int leaving = raw_connect(host, 3300);
  std::string inbox;
  ASSERT_TRUE(raw_logon(leaving, inbox, logon_request()));
  ASSERT_TRUE(raw_send(leaving, call_frame("SXMI_LOGOFF")));
  // Closed well inside the 1.5 s delay, so the answer falls due when its connection is already
  // gone.
  close(leaving);

  expect_library_works();
  // No answer is owed to a client whose frame is incomplete, so silence for 100 ms means that it
  // is still connected.
  EXPECT_FALSE(closed_by_peer(stalled, 100));
  close(stalled);

  // Every connection that opened ends with exactly one close or disconnect.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int opens = 0, ends = 0;
  while (Clock::now() < deadline) {
    // Every pass reads the whole log again, so the counts start from zero each time instead of
    // adding up.
    opens = ends = 0;
    for (const std::string& line : log_lines()) {
      // The comparison adds 1 for a matching line and 0 for another.
      opens += line.find(R"("event":"open")") != std::string::npos;
      ends += line.find(R"("event":"close")") != std::string::npos ||
              line.find(R"("event":"disconnect")") != std::string::npos;
    }
    // Equal counts alone would not do: an early pass may see 0 and 0, or a moment when the
    // connections logged so far have all ended. The lower bound keeps the loop waiting for the
    // opens that are certain to come.
    if (opens == ends && opens >= 6) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The late client, two library runs, the two waited-for partial exchanges,
  // the pending logoff, and the byte-by-byte clients from the whole open on.
  EXPECT_GE(opens, 6);
  // If the deadline passes first, the counts of the last pass are compared here and the test fails
  // with both numbers.
  EXPECT_EQ(opens, ends);
}

TEST_F(Sapsim, ADelayedAnswerHoldsUpNoOtherConnection) {
  start(kPrd);
  const int slow = raw_connect(host, 3300);
  std::string inbox;
  ASSERT_TRUE(raw_logon(slow, inbox, logon_request()));
  // Taken before the send, so the time measured at the end can only be longer than the server's
  // own delay, never shorter.
  const auto started = Clock::now();
  ASSERT_TRUE(raw_send(slow, call_frame("SXMI_LOGOFF")));  // answered after 1.5 s
  // The same system and another one serve meanwhile.
  const SeamOpen prd = open_seam(server_request(host, 0, "100", "MONITOR", "Secret1"));
  ASSERT_NE(prd.connection, nullptr) << prd.reason;
  EXPECT_TRUE(run(*prd.connection, versions_get("*")).outcome.ok());
  EXPECT_TRUE(standin::logon_ok(*prd.connection).outcome.ok());
  // QAS is reached through its own port 4100 and has no list of accounts, so the made-up user gets
  // in.
  const SeamOpen qas = open_seam(gateway_request(host, "4100", "1", "x", "y"));
  ASSERT_NE(qas.connection, nullptr) << qas.reason;
  EXPECT_TRUE(run(*qas.connection, versions_get("*")).outcome.ok());
  // The bound lies 500 ms below the delay of 1500 ms. If the other connections had to wait for the
  // slow answer, the time would be at least 1500 and the check would fail.
  EXPECT_LT(ms_since(started), 1000);
  wire::FrameType type;
  std::string payload;
  ASSERT_TRUE(raw_read_frame(slow, inbox, type, payload));
  // The acceptance and the answer are separate frames, and the delay is checked only once the
  // second has been read.
  EXPECT_EQ(type, wire::FrameType::accept);
  ASSERT_TRUE(raw_read_frame(slow, inbox, type, payload));
  EXPECT_EQ(type, wire::FrameType::answer);
  EXPECT_GE(ms_since(started), 1500);
  close(slow);
}

// The answer to the open, dribbled: each byte 40 ms after the one before,
// while other connections are served at once.
TEST_F(Sapsim, ADribbledOpenAnswerComesAByteAtATime) {
  struct Case {
    const char* name;
    const char* open;
    wire::Logon logon;
    bool stays_open;
  };
  // Both outcomes are dribbled in the same way; they differ in the logon code and in whether the
  // server keeps the connection afterwards.
  const Case cases[] = {
      {"accepted", R"({"dribble_ms":40})", wire::Logon::ok, true},
      {"rejected", R"({"dribble_ms":40,"reject":true})", wire::Logon::rejected, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same two endpoints, so the first server has to be gone before the second
    // can listen.
    if (!first) stop();
    first = false;
    start(std::string(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00","open":)") +
          c.open + R"(},{"name":"QAS","host":"{HOST}","port":4100}]})");
    std::string exchange;
    wire::append_frame(wire::Hello{}, exchange);
    wire::append_frame(logon_request(), exchange);
    const int fd = raw_connect(host, 3300);
    ASSERT_GE(fd, 0);
    const auto started = Clock::now();
    ASSERT_TRUE(raw_send(fd, exchange));
    EXPECT_NE(open_seam(gateway_request(host, "4100", "1", "x", "y")).connection, nullptr);
    // Taken after a complete open on QAS, while PRD is still sending its bytes one by one.
    EXPECT_LT(ms_since(started), 200);
    std::string inbox;
    wire::FrameType type;
    std::string payload;
    ASSERT_TRUE(raw_read_frame(fd, inbox, type, payload));
    EXPECT_EQ(type, wire::FrameType::hello);
    std::string hello;
    wire::append_frame(wire::Hello{}, hello);
    // n bytes have n - 1 gaps between them. A hello of 10 bytes, for example, could not be
    // complete before 9 * 40 = 360 ms.
    EXPECT_GE(ms_since(started), 40 * static_cast<long long>(hello.size() - 1));
    ASSERT_TRUE(raw_read_frame(fd, inbox, type, payload));
    wire::OpenReply reply;
    ASSERT_EQ(type, wire::FrameType::open_reply);
    ASSERT_TRUE(wire::decode(payload, reply));
    EXPECT_EQ(reply.logon, c.logon);
    // The hello and the reply form one stream of bytes, so the gap between the two frames counts
    // as well. The 4 is the part of the reply's frame that is not in the payload. With a hello of
    // 10 and a payload of 20 bytes that makes 34 bytes, 33 gaps and 1320 ms.
    EXPECT_GE(ms_since(started),
              40 * static_cast<long long>(hello.size() + 4 + payload.size() - 1));
    // An accepted client must still be connected after 300 ms, and a rejected one must be closed
    // within that time.
    EXPECT_EQ(closed_by_peer(fd, 300), !c.stays_open);
    close(fd);
  }
}

TEST_F(Sapsim, ServesManyConnectionsAtOnce) {
  start(kPrd);
  constexpr int kClients = 200;
  std::vector<int> fds;
  std::string hello_open;
  wire::append_frame(wire::Hello{}, hello_open);
  wire::append_frame(logon_request(), hello_open);
  for (int i = 0; i < kClients; ++i) {
    // Odd clients go to PRD and even ones to QAS, 100 each, so both endpoints carry load at once.
    const int fd = raw_connect(host, i % 2 ? 3300 : 4100);
    ASSERT_GE(fd, 0) << i;
    ASSERT_TRUE(raw_send(fd, hello_open));
    fds.push_back(fd);
  }
  // Reading starts only when all 200 clients have sent their open, so the server has them all
  // connected together. Each connection keeps an inbox of its own.
  std::vector<std::string> inboxes(kClients);
  for (int i = 0; i < kClients; ++i) {
    wire::FrameType type;
    std::string payload;
    ASSERT_TRUE(raw_read_frame(fds[i], inboxes[i], type, payload)) << i;
    // The first frame is the hello and the second the reply to the open; only the type of the
    // second is checked.
    ASSERT_TRUE(raw_read_frame(fds[i], inboxes[i], type, payload)) << i;
    EXPECT_EQ(type, wire::FrameType::open_reply);
  }
  for (int i = 0; i < kClients; ++i) {
    // The calls come after all the opens have been answered, so each one runs while the other
    // connections are still open.
    EXPECT_TRUE(raw_call(fds[i], inboxes[i], "SXMI_VERSIONS_GET")) << i;
  }
  for (int fd : fds) close(fd);
}

TEST_F(Sapsim, ServesTheIpv6LoopbackAddress) {
  const int probe = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  // The port stays 0 from the initialization, so the system picks a free one and the bind fails
  // only if ::1 itself cannot be used.
  const bool have_ipv6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (probe >= 0) close(probe);
  if (!have_ipv6) GTEST_SKIP() << "no IPv6 loopback here";
  // Gives a port from 20000 to 39999 that depends on the process, so that test processes running
  // side by side seldom meet on ::1. Process 45678, for example, gets 20000 + 5678 = 25678.
  const unsigned port = 20000 + static_cast<unsigned>(getpid()) % 20000;
  start(R"({"systems":[{"name":"V6","host":"::1","port":)" + std::to_string(port) + "}]}");
  const SeamOpen s = open_seam(gateway_request("::1", std::to_string(port), "1", "u", "p"));
  ASSERT_NE(s.connection, nullptr) << s.reason;
  EXPECT_TRUE(run(*s.connection, versions_get("*")).outcome.ok());
}

}  // namespace

}  // namespace sapsim
