#include "sim/wire/wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace wire {
namespace {

std::string be32(std::uint32_t v) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(v >> 24);
  s[1] = static_cast<char>(v >> 16);
  s[2] = static_cast<char>(v >> 8);
  s[3] = static_cast<char>(v);
  return s;
}

std::string text(std::string_view s) {
  return be32(static_cast<std::uint32_t>(s.size())) + std::string(s);
}

// A frame with the given type byte around a hand-made payload.
std::string frame(FrameType type, const std::string& payload) {
  return be32(static_cast<std::uint32_t>(payload.size() + 1)) + static_cast<char>(type) + payload;
}

CallRequest sample_call() {
  CallRequest r;
  r.function = "SXMI_XMB_WP_LIST_READ";
  r.exporting = {{"EXTERNAL_USER_NAME", ValueKind::chars, "MONITOR         ", 0},
                 {"RAW", ValueKind::bytes, std::string("\x00\xff", 2), 0},
                 {"COUNT", ValueKind::integer, "", -5}};
  r.tables = {{"SRV_LIST_NUMBERS", 6, 0, ""}, {"T", 2, 3, "aabbcc"}};
  return r;
}

CallAnswer sample_answer() {
  CallAnswer a;
  a.outcome = {2,
               "NOT_LOGGED_ON",
               "SXMI_LOGOFF: exception NOT_LOGGED_ON",
               TraceMode::lines,
               {"line one", ""}};
  a.importing = {{"NUMBER_OF_ENTRIES", ValueKind::integer, "", 7},
                 {"SESSIONID", ValueKind::chars, "ABC", 0}};
  a.tables = {{"VERSIONS", 13, 1, "XMB0.1       "}};
  return a;
}

OpenReply sample_reply() {
  OpenReply r;
  r.logon = Logon::unknown_client;
  r.reason = "Client 999 is not available in this system";
  r.trace = TraceMode::none;
  r.trace_lines = {"a"};
  r.library_faults = {"ItCreate VERSIONS", "RfcInstallStructure"};
  r.system = "PRD";
  return r;
}

FunctionDescription sample_description() {
  FunctionDescription d;
  d.found = true;
  d.function = "SXMI_XMB_WP_LIST_READ";
  d.parameters = {{"EXTERNAL_USER_NAME", Direction::sent, ValueKind::chars, 16},
                  {"NUMBER_OF_ENTRIES", Direction::received, ValueKind::integer, 4}};
  d.tables = {{"SRV_LIST_NUMBERS",
               6,
               {{"HOSTADR", ValueKind::bytes, 4, 0}, {"SERVNO", ValueKind::bytes, 2, 4}}},
              {"EMPTY", 0, {}}};
  return d;
}

OpenRequest sample_request() {
  return {OpenVia::rfc_open_ex, "100", "MONITOR     ", "Secret1   ", "E"};
}

// Reads one whole frame back from `bytes`.
FrameView only_frame(const std::string& bytes) {
  FrameView view;
  EXPECT_EQ(peek_frame(bytes, view), FrameStatus::complete);
  EXPECT_EQ(view.size, bytes.size());
  return view;
}

TEST(WireRoundTrip, EveryFrameTypeReadsBackWhatWasWritten) {
  std::string out;
  ASSERT_TRUE(append_frame(Hello{}, out));
  FrameView v = only_frame(out);
  EXPECT_EQ(v.type, FrameType::hello);
  Hello hello{0};
  ASSERT_TRUE(decode(v.payload, hello));
  EXPECT_EQ(hello.version, kVersion);

  out.clear();
  ASSERT_TRUE(append_frame(sample_request(), out));
  v = only_frame(out);
  EXPECT_EQ(v.type, FrameType::open_request);
  OpenRequest request;
  ASSERT_TRUE(decode(v.payload, request));
  EXPECT_EQ(request.via, OpenVia::rfc_open_ex);
  EXPECT_EQ(request.client, "100");
  EXPECT_EQ(request.user, "MONITOR     ");
  EXPECT_EQ(request.password, "Secret1   ");
  EXPECT_EQ(request.language, "E");
  EXPECT_TRUE(request.logon_check);
  // RfcOpenEx with LCHECK=0 in its connect string: the check at the first call.
  OpenRequest deferred = sample_request();
  deferred.logon_check = false;
  out.clear();
  ASSERT_TRUE(append_frame(deferred, out));
  ASSERT_TRUE(decode(only_frame(out).payload, request));
  EXPECT_FALSE(request.logon_check);
  EXPECT_EQ(request.language, "E");

  out.clear();
  ASSERT_TRUE(append_frame(sample_reply(), out));
  v = only_frame(out);
  OpenReply reply;
  ASSERT_TRUE(decode(v.payload, reply));
  EXPECT_EQ(reply.logon, Logon::unknown_client);
  EXPECT_EQ(reply.reason, sample_reply().reason);
  EXPECT_EQ(reply.trace, TraceMode::none);
  EXPECT_EQ(reply.trace_lines, sample_reply().trace_lines);
  EXPECT_EQ(reply.library_faults, sample_reply().library_faults);
  EXPECT_EQ(reply.system, "PRD");

  out.clear();
  ASSERT_TRUE(append_frame(sample_call(), out));
  v = only_frame(out);
  CallRequest call;
  ASSERT_TRUE(decode(v.payload, call));
  EXPECT_EQ(call.function, "SXMI_XMB_WP_LIST_READ");
  ASSERT_EQ(call.exporting.size(), 3u);
  EXPECT_EQ(call.exporting[0].bytes, "MONITOR         ");
  EXPECT_EQ(call.exporting[1].kind, ValueKind::bytes);
  EXPECT_EQ(call.exporting[1].bytes, std::string("\x00\xff", 2));
  EXPECT_EQ(call.exporting[2].kind, ValueKind::integer);
  EXPECT_EQ(call.exporting[2].integer, -5);
  ASSERT_EQ(call.tables.size(), 2u);
  EXPECT_EQ(call.tables[1].name, "T");
  EXPECT_EQ(call.tables[1].row_count, 3u);
  EXPECT_EQ(call.tables[1].rows, "aabbcc");

  out.clear();
  CallAccept accept;
  accept.outcome = {7, "", "X: simulated failure", TraceMode::reason, {}};
  ASSERT_TRUE(append_frame(accept, out));
  v = only_frame(out);
  CallAccept accept_back;
  ASSERT_TRUE(decode(v.payload, accept_back));
  EXPECT_EQ(accept_back.outcome.rc, 7);
  EXPECT_EQ(accept_back.outcome.reason, "X: simulated failure");

  out.clear();
  ASSERT_TRUE(append_frame(sample_answer(), out));
  v = only_frame(out);
  CallAnswer answer;
  ASSERT_TRUE(decode(v.payload, answer));
  EXPECT_EQ(answer.outcome.exception, "NOT_LOGGED_ON");
  EXPECT_EQ(answer.outcome.trace, TraceMode::lines);
  EXPECT_EQ(answer.outcome.trace_lines, sample_answer().outcome.trace_lines);
  ASSERT_EQ(answer.importing.size(), 2u);
  EXPECT_EQ(answer.importing[0].integer, 7);
  EXPECT_EQ(answer.importing[1].bytes, "ABC");
  ASSERT_EQ(answer.tables.size(), 1u);
  EXPECT_EQ(answer.tables[0].rows, "XMB0.1       ");

  out.clear();
  ASSERT_TRUE(append_frame(DescribeRequest{"SXMI_LOGON"}, out));
  v = only_frame(out);
  EXPECT_EQ(v.type, FrameType::describe);
  DescribeRequest describe;
  ASSERT_TRUE(decode(v.payload, describe));
  EXPECT_EQ(describe.function, "SXMI_LOGON");

  out.clear();
  ASSERT_TRUE(append_frame(sample_description(), out));
  v = only_frame(out);
  EXPECT_EQ(v.type, FrameType::description);
  FunctionDescription d;
  ASSERT_TRUE(decode(v.payload, d));
  EXPECT_TRUE(d.found);
  EXPECT_EQ(d.function, "SXMI_XMB_WP_LIST_READ");
  ASSERT_EQ(d.parameters.size(), 2u);
  EXPECT_EQ(d.parameters[0].name, "EXTERNAL_USER_NAME");
  EXPECT_EQ(d.parameters[0].direction, Direction::sent);
  EXPECT_EQ(d.parameters[0].length, 16u);
  EXPECT_EQ(d.parameters[1].direction, Direction::received);
  EXPECT_EQ(d.parameters[1].kind, ValueKind::integer);
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.tables[0].row_length, 6u);
  ASSERT_EQ(d.tables[0].fields.size(), 2u);
  EXPECT_EQ(d.tables[0].fields[1].name, "SERVNO");
  EXPECT_EQ(d.tables[0].fields[1].kind, ValueKind::bytes);
  EXPECT_EQ(d.tables[0].fields[1].length, 2u);
  EXPECT_EQ(d.tables[0].fields[1].offset, 4u);
  EXPECT_TRUE(d.tables[1].fields.empty());

  out.clear();
  FunctionDescription not_found;
  not_found.function = "Z_NONE";
  ASSERT_TRUE(append_frame(not_found, out));
  FunctionDescription none;
  ASSERT_TRUE(decode(only_frame(out).payload, none));
  EXPECT_FALSE(none.found);
  EXPECT_FALSE(none.refused());
  EXPECT_EQ(none.function, "Z_NONE");

  out.clear();
  FunctionDescription refused{false, "SXMI_LOGON", {}, {}, "RFC_NO_AUTHORITY", "no authority"};
  ASSERT_TRUE(append_frame(refused, out));
  FunctionDescription refused_back;
  ASSERT_TRUE(decode(only_frame(out).payload, refused_back));
  EXPECT_FALSE(refused_back.found);
  EXPECT_TRUE(refused_back.refused());
  EXPECT_EQ(refused_back.refusal_key, "RFC_NO_AUTHORITY");
  EXPECT_EQ(refused_back.refusal_message, "no authority");
  // Read again into a record that held a refusal, a description is plain.
  out.clear();
  ASSERT_TRUE(append_frame(sample_description(), out));
  ASSERT_TRUE(decode(only_frame(out).payload, refused_back));
  EXPECT_TRUE(refused_back.found);
  EXPECT_FALSE(refused_back.refused());

  out.clear();
  OpenReply unreachable;
  unreachable.logon = Logon::unreachable;
  unreachable.reason = "partner '127.0.0.1:3300' not reached";
  unreachable.trace = TraceMode::lines;
  unreachable.trace_lines = {"LOCATION    here", "ERROR       there"};
  ASSERT_TRUE(append_frame(unreachable, out));
  OpenReply unreachable_back;
  ASSERT_TRUE(decode(only_frame(out).payload, unreachable_back));
  EXPECT_EQ(unreachable_back.logon, Logon::unreachable);
  EXPECT_EQ(unreachable_back.trace_lines, unreachable.trace_lines);

  out.clear();
  append_close_frame(out);
  v = only_frame(out);
  EXPECT_EQ(v.type, FrameType::close);
  EXPECT_TRUE(decode_close(v.payload));
}

// A NetWeaver open's reply carries the functions' descriptions; a reply
// without any keeps the bytes a classic open always got.
TEST(WireRoundTrip, AnOpenReplyCarriesDescriptionsOnlyWhenItHasAny) {
  std::string plain;
  ASSERT_TRUE(append_frame(sample_reply(), plain));
  OpenReply with = sample_reply();
  with.descriptions = {sample_description(), sample_description()};
  with.descriptions[1].function = "SXMI_LOGOFF";
  std::string out;
  ASSERT_TRUE(append_frame(with, out));
  ASSERT_GT(out.size(), plain.size());
  EXPECT_EQ(out.substr(wire::kLengthPrefix, plain.size() - wire::kLengthPrefix),
            plain.substr(wire::kLengthPrefix));
  OpenReply reply;
  ASSERT_TRUE(decode(only_frame(out).payload, reply));
  ASSERT_EQ(reply.descriptions.size(), 2u);
  EXPECT_EQ(reply.descriptions[1].function, "SXMI_LOGOFF");
  ASSERT_EQ(reply.descriptions[0].tables.size(), 2u);
  EXPECT_EQ(reply.descriptions[0].tables[0].fields[1].offset, 4u);
  // A list that says it is empty is never written, so it is not read either.
  std::string payload(only_frame(plain).payload);
  payload.append(4, '\0');
  EXPECT_FALSE(decode(payload, reply));
}

TEST(WireRoundTrip, FramesBackToBackAreFoundOneAfterTheOther) {
  std::string out;
  ASSERT_TRUE(append_frame(Hello{}, out));
  ASSERT_TRUE(append_frame(sample_reply(), out));
  FrameView first;
  ASSERT_EQ(peek_frame(out, first), FrameStatus::complete);
  EXPECT_EQ(first.type, FrameType::hello);
  FrameView second;
  ASSERT_EQ(peek_frame(std::string_view(out).substr(first.size), second), FrameStatus::complete);
  EXPECT_EQ(second.type, FrameType::open_reply);
  EXPECT_EQ(first.size + second.size, out.size());
}

// Every proper prefix of a frame is incomplete, never complete or malformed:
// a reader waits for the rest.
TEST(WireFrames, EveryPrefixOfAFrameIsIncomplete) {
  std::string out;
  ASSERT_TRUE(append_frame(sample_answer(), out));
  for (std::size_t n = 0; n < out.size(); ++n) {
    FrameView v;
    EXPECT_EQ(peek_frame(std::string_view(out).substr(0, n), v), FrameStatus::incomplete)
        << "prefix of " << n << " bytes";
  }
}

// A payload cut anywhere does not decode, for every frame type.
TEST(WireFrames, EveryTruncatedPayloadIsRejected) {
  struct Case {
    const char* name;
    std::function<bool(std::string&)> write;
    std::function<bool(std::string_view)> read;
  };
  const Case cases[] = {
      {"hello", [](std::string& o) { return append_frame(Hello{}, o); },
       [](std::string_view p) {
         Hello h;
         return decode(p, h);
       }},
      {"open_request", [](std::string& o) { return append_frame(sample_request(), o); },
       [](std::string_view p) {
         OpenRequest r;
         return decode(p, r);
       }},
      {"open_reply", [](std::string& o) { return append_frame(sample_reply(), o); },
       [](std::string_view p) {
         OpenReply r;
         return decode(p, r);
       }},
      {"call", [](std::string& o) { return append_frame(sample_call(), o); },
       [](std::string_view p) {
         CallRequest r;
         return decode(p, r);
       }},
      {"accept",
       [](std::string& o) { return append_frame(CallAccept{sample_answer().outcome}, o); },
       [](std::string_view p) {
         CallAccept a;
         return decode(p, a);
       }},
      {"answer", [](std::string& o) { return append_frame(sample_answer(), o); },
       [](std::string_view p) {
         CallAnswer a;
         return decode(p, a);
       }},
      {"describe", [](std::string& o) { return append_frame(DescribeRequest{"SXMI_LOGON"}, o); },
       [](std::string_view p) {
         DescribeRequest r;
         return decode(p, r);
       }},
      {"description", [](std::string& o) { return append_frame(sample_description(), o); },
       [](std::string_view p) {
         FunctionDescription d;
         return decode(p, d);
       }},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(c.write(out)) << c.name;
    FrameView v = only_frame(out);
    ASSERT_TRUE(c.read(v.payload)) << c.name;
    for (std::size_t n = 0; n < v.payload.size(); ++n) {
      EXPECT_FALSE(c.read(v.payload.substr(0, n))) << c.name << " cut to " << n << " bytes";
    }
    const std::string longer = std::string(v.payload) + "x";
    EXPECT_FALSE(c.read(longer)) << c.name << " with a byte left over";
  }
  EXPECT_FALSE(decode_close("x"));
}

TEST(WireFrames, MalformedFramesAreRejected) {
  const std::string hello_payload = std::string("VXRF") + '\0' + '\1';
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"length 0", be32(0) + "\x01"},
      {"length above the limit", be32(kMaxBodyLength + 1)},
      {"length ffffffff", be32(0xffffffffu)},
      {"type 0", be32(1) + std::string(1, '\0')},
      {"type 10", be32(1) + "\x0a"},
      {"type ff", be32(3) + "\xff"},
      {"garbage", std::string(garbage_bytes())},
  };
  for (const Case& c : cases) {
    FrameView v;
    EXPECT_EQ(peek_frame(c.bytes, v), FrameStatus::malformed) << c.name;
  }
  FrameView v;
  ASSERT_EQ(peek_frame(frame(FrameType::hello, hello_payload), v), FrameStatus::complete);
}

// Payloads whose counts, lengths or codes are out of bounds.
TEST(WireFrames, OversizedCountsLengthsAndUnknownCodesAreRejected) {
  const std::string no_outcome_lines = be32(0);
  const std::string outcome = be32(0) + text("") + text("") + '\0' + no_outcome_lines;
  struct Case {
    const char* name;
    FrameType type;
    std::string payload;
  };
  const Case cases[] = {
      {"hello with another magic", FrameType::hello, std::string("VXRG") + '\0' + '\1'},
      {"open request: unknown via", FrameType::open_request,
       std::string(1, '\3') + text("") + text("") + text("") + text("") + '\1'},
      {"open request: a logon check neither 0 nor 1", FrameType::open_request,
       std::string(1, '\1') + text("") + text("") + text("") + text("") + '\2'},
      {"open request: no logon check", FrameType::open_request,
       std::string(1, '\1') + text("") + text("") + text("") + text("")},
      {"open request: text above the limit", FrameType::open_request,
       std::string(1, '\0') + be32(kMaxTextLength + 1) + std::string(kMaxTextLength + 1, 'x') +
           text("") + text("") + text("")},
      {"open request: text longer than the frame", FrameType::open_request,
       std::string(1, '\0') + be32(100) + "abc"},
      {"open reply: unknown logon code", FrameType::open_reply,
       std::string(1, '\4') + text("") + '\0' + be32(0) + be32(0) + text("")},
      {"open reply: unknown trace mode", FrameType::open_reply,
       std::string(1, '\0') + text("") + '\3' + be32(0) + be32(0) + text("")},
      {"open reply: line count above the limit", FrameType::open_reply,
       std::string(1, '\0') + text("") + '\0' + be32(kMaxLines + 1) + be32(0) + text("")},
      {"open reply: more lines than bytes", FrameType::open_reply,
       std::string(1, '\0') + text("") + '\0' + be32(0) + be32(1000) + text("")},
      {"open reply: no system name", FrameType::open_reply,
       std::string(1, '\0') + text("") + '\0' + be32(0) + be32(0)},
      {"call: value count above the limit", FrameType::call,
       text("F") + be32(kMaxValues + 1) + be32(0)},
      {"call: more values than bytes", FrameType::call, text("F") + be32(50) + be32(0)},
      {"call: unknown value kind", FrameType::call,
       text("F") + be32(1) + text("P") + '\1' + text("v") + be32(0)},
      {"call: table count above the limit", FrameType::call,
       text("F") + be32(0) + be32(kMaxTables + 1)},
      {"call: row length above the limit", FrameType::call,
       text("F") + be32(0) + be32(1) + text("T") + be32(kMaxRowLength + 1) + be32(0)},
      {"call: row count above the limit", FrameType::call,
       text("F") + be32(0) + be32(1) + text("T") + be32(1) + be32(kMaxRows + 1)},
      {"call: rows longer than the frame", FrameType::call,
       text("F") + be32(0) + be32(1) + text("T") + be32(173) + be32(1000) + "abc"},
      {"call: rows of length 0", FrameType::call,
       text("F") + be32(0) + be32(1) + text("T") + be32(0) + be32(5)},
      {"call: row count times length overflowing 32 bits", FrameType::call,
       text("F") + be32(0) + be32(1) + text("T") + be32(kMaxRowLength) + be32(kMaxRows)},
      {"accept: unknown trace mode", FrameType::accept,
       be32(1) + text("") + text("") + '\7' + be32(0)},
      {"answer: value count above the limit", FrameType::answer,
       outcome + be32(kMaxValues + 1) + be32(0)},
      {"answer: text above the limit inside a value", FrameType::answer,
       outcome + be32(1) + text("P") + '\0' + be32(kMaxTextLength + 1) + be32(0)},
      {"description: found code 3", FrameType::description,
       std::string(1, '\3') + text("F") + be32(0) + be32(0)},
      {"description: refused without a key", FrameType::description,
       std::string(1, '\2') + text("F") + text("") + text("m") + be32(0) + be32(0)},
      {"description: refused yet with parameters", FrameType::description,
       std::string(1, '\2') + text("F") + text("K") + text("m") + be32(1) + text("P") + '\0' +
           '\0' + be32(1) + be32(0)},
      {"description: not found yet with parameters", FrameType::description,
       std::string(1, '\0') + text("F") + be32(1) + text("P") + '\0' + '\0' + be32(1) + be32(0)},
      {"description: unknown direction", FrameType::description,
       std::string(1, '\1') + text("F") + be32(1) + text("P") + '\2' + '\0' + be32(1) + be32(0)},
      {"description: unknown parameter kind", FrameType::description,
       std::string(1, '\1') + text("F") + be32(1) + text("P") + '\0' + '\1' + be32(1) + be32(0)},
      {"description: integer of 2 bytes", FrameType::description,
       std::string(1, '\1') + text("F") + be32(1) + text("P") + '\1' + '\x08' + be32(2) + be32(0)},
      {"description: parameter above the text limit", FrameType::description,
       std::string(1, '\1') + text("F") + be32(1) + text("P") + '\0' + '\0' +
           be32(kMaxTextLength + 1) + be32(0)},
      {"description: parameter count above the limit", FrameType::description,
       std::string(1, '\1') + text("F") + be32(kMaxValues + 1) + be32(0)},
      {"description: table count above the limit", FrameType::description,
       std::string(1, '\1') + text("F") + be32(0) + be32(kMaxTables + 1)},
      {"description: row length above the limit", FrameType::description,
       std::string(1, '\1') + text("F") + be32(0) + be32(1) + text("T") + be32(kMaxRowLength + 1) +
           be32(0)},
      {"description: field count above the limit", FrameType::description,
       std::string(1, '\1') + text("F") + be32(0) + be32(1) + text("T") + be32(6) +
           be32(kMaxFields + 1)},
      {"description: field beyond its row", FrameType::description,
       std::string(1, '\1') + text("F") + be32(0) + be32(1) + text("T") + be32(6) + be32(1) +
           text("A") + '\0' + be32(3) + be32(4)},
      {"description: field offset overflowing 32 bits", FrameType::description,
       std::string(1, '\1') + text("F") + be32(0) + be32(1) + text("T") + be32(6) + be32(1) +
           text("A") + '\0' + be32(8) + be32(0xfffffffeu)},
  };
  for (const Case& c : cases) {
    const std::string bytes = frame(c.type, c.payload);
    FrameView v;
    ASSERT_EQ(peek_frame(bytes, v), FrameStatus::complete) << c.name;
    bool decoded = true;
    switch (c.type) {
      case FrameType::hello: {
        Hello x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::open_request: {
        OpenRequest x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::open_reply: {
        OpenReply x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::call: {
        CallRequest x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::accept: {
        CallAccept x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::answer: {
        CallAnswer x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::describe: {
        DescribeRequest x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::description: {
        FunctionDescription x;
        decoded = decode(v.payload, x);
        break;
      }
      case FrameType::close:
        decoded = decode_close(v.payload);
        break;
    }
    EXPECT_FALSE(decoded) << c.name;
  }
}

TEST(WireFrames, WriterRefusesWhatAReaderWouldReject) {
  const std::string before = "kept";
  std::string out = before;
  OpenRequest long_text = sample_request();
  long_text.user.assign(kMaxTextLength + 1, 'U');
  EXPECT_FALSE(append_frame(long_text, out));

  CallRequest many_values;
  many_values.function = "F";
  many_values.exporting.resize(kMaxValues + 1);
  EXPECT_FALSE(append_frame(many_values, out));

  CallRequest bad_rows;
  bad_rows.function = "F";
  bad_rows.tables = {{"T", 4, 2, "short"}};
  EXPECT_FALSE(append_frame(bad_rows, out));

  OpenReply many_lines;
  many_lines.trace_lines.assign(kMaxLines + 1, "x");
  EXPECT_FALSE(append_frame(many_lines, out));

  FunctionDescription field_outside = sample_description();
  field_outside.tables[0].fields[1].offset = 5;
  EXPECT_FALSE(append_frame(field_outside, out));
  FunctionDescription short_integer = sample_description();
  short_integer.parameters[1].length = 8;
  EXPECT_FALSE(append_frame(short_integer, out));
  FunctionDescription not_found_with_tables = sample_description();
  not_found_with_tables.found = false;
  EXPECT_FALSE(append_frame(not_found_with_tables, out));
  FunctionDescription found_and_refused = sample_description();
  found_and_refused.refusal_key = "RFC_NO_AUTHORITY";
  EXPECT_FALSE(append_frame(found_and_refused, out));
  FunctionDescription many_fields = sample_description();
  many_fields.tables[1].fields.resize(kMaxFields + 1);
  EXPECT_FALSE(append_frame(many_fields, out));
  EXPECT_EQ(out, before);

  // Exactly at the limits is fine and reads back.
  OpenRequest at_limit = sample_request();
  at_limit.user.assign(kMaxTextLength, 'U');
  ASSERT_TRUE(append_frame(at_limit, out));
  FrameView v;
  ASSERT_EQ(peek_frame(std::string_view(out).substr(before.size()), v), FrameStatus::complete);
  OpenRequest back;
  ASSERT_TRUE(decode(v.payload, back));
  EXPECT_EQ(back.user.size(), kMaxTextLength);
}

}  // namespace
}  // namespace wire
