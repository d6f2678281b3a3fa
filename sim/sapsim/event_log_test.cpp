#include "sim/sapsim/event_log.h"

#include <gtest/gtest.h>

namespace sapsim {

namespace {

TEST(EventLog, TextsAreAsciiWithEveryOtherByteEscaped) {
  EXPECT_EQ(json_text("MONITOR  "), "\"MONITOR  \"");
  EXPECT_EQ(json_text(std::string("a\"b\\c\n\x7f\xe9\x00~", 10)),
            "\"a\\\"b\\\\c\\u000a\\u007f\\u00e9\\u0000~\"");
}

TEST(EventLog, OpenLineHasThePasswordLengthOnly) {
  const wire::OpenRequest r{wire::OpenVia::rfc_open, "100", "MONITOR     ", "Secret1   ", "E"};
  const std::string line = open_event("PRD", r, wire::Logon::ok, "");
  EXPECT_EQ(
      line,
      R"({"event":"open","system":"PRD","via":"RfcOpen","client":"100","user":"MONITOR     ","language":"E","password_length":10,"logon":"ok"})");
  EXPECT_EQ(line.find("Secret1"), std::string::npos);
  const wire::OpenRequest ex{wire::OpenVia::rfc_open_ex, "999", "U", "", "D"};
  EXPECT_EQ(
      open_event("QAS", ex, wire::Logon::unknown_client, "drop"),
      R"({"event":"open","system":"QAS","via":"RfcOpenEx","client":"999","user":"U","language":"D","password_length":0,"logon":"unknown_client","drop":true})");
  EXPECT_EQ(
      open_event("QAS", ex, wire::Logon::rejected, "garbage"),
      R"({"event":"open","system":"QAS","via":"RfcOpenEx","client":"999","user":"U","language":"D","password_length":0,"logon":"rejected","garbage":true})");
  const wire::OpenRequest nw{wire::OpenVia::rfc_open_connection, "100", "U", "p", "E"};
  EXPECT_EQ(
      open_event("PRD", nw, wire::Logon::unreachable, ""),
      R"({"event":"open","system":"PRD","via":"RfcOpenConnection","client":"100","user":"U","language":"E","password_length":1,"logon":"unreachable"})");
  EXPECT_EQ(
      open_event("PRD", nw, wire::Logon::ok, ""),
      R"({"event":"open","system":"PRD","via":"RfcOpenConnection","client":"100","user":"U","language":"E","password_length":1,"logon":"ok"})");
}

TEST(EventLog, CallLineShowsParametersAsReceived) {
  wire::CallRequest r;
  r.function = "SXMI_LOGON";
  r.exporting = {{"EXTCOMPANY", wire::ValueKind::chars, "ACME            ", 0},
                 {"RAW", wire::ValueKind::bytes, std::string("\x00\xab\x10", 3), 0},
                 {"N", wire::ValueKind::integer, "", -12}};
  r.tables = {{"SRV_LIST_NUMBERS", 6, 0, ""}, {"WP_LIST_NAMES", 1, 2, "ab"}};
  wire::Outcome o{2, "VERSION_NOT_SUPPORTED", "r", wire::TraceMode::reason, {}};
  EXPECT_EQ(
      call_event("PRD", r, o, ""),
      R"({"event":"call","system":"PRD","function":"SXMI_LOGON","exporting":{"EXTCOMPANY":"ACME            ","RAW":"00ab10","N":-12},"tables":{"SRV_LIST_NUMBERS":0,"WP_LIST_NAMES":2},"rc":2,"exception":"VERSION_NOT_SUPPORTED"})");
  wire::CallRequest empty;
  empty.function = "SXMI_LOGOFF";
  EXPECT_EQ(
      call_event("PRD", empty, wire::Outcome{}, "drop"),
      R"({"event":"call","system":"PRD","function":"SXMI_LOGOFF","exporting":{},"tables":{},"rc":0,"exception":"","drop":true})");
}

TEST(EventLog, CloseAndDisconnectLines) {
  EXPECT_EQ(close_event("PRD"), R"({"event":"close","system":"PRD"})");
  EXPECT_EQ(disconnect_event("PRD"), R"({"event":"disconnect","system":"PRD"})");
}

}  // namespace

}  // namespace sapsim
