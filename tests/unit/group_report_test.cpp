// The group's document of a multi-system run as the deadline and a fault
// would finish it at each point of the run, in the XML dialect and in
// ScriptV2: what the report has written so far, and what it left with the
// deadline (the record the deadline's handler writes) and for a fault (what
// the fault's writer puts out).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/console_deadline.h"
#include "run/multi_run.h"

namespace velotrix {
namespace {

// What `action` writes to standard output, which goes to a file of its own
// meanwhile (the test's own lines are not caught).
std::string written_by(const std::function<void()>& action) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "(no file for standard output)";
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  action();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// What a fault would write now, and its exit code.
std::string fault_text(int* code) {
  return written_by([code] { *code = write_fault_output(); });
}

constexpr int kSeconds = 5;
constexpr const char* kDeadline = " - Deadline of 5 s reached";
constexpr const char* kFault = " - RFC-Library failed";
constexpr const char* kXmlHeader = "\n<Prtg>\n\n";
constexpr const char* kXmlChannel =
    "\n<Result><Channel>QAS.P00</Channel>\n<Value>1</Value></Result>\n";
constexpr const char* kScriptV2Channel =
    ",\"channels\":[{\"id\":1764414150,\"name\":\"QAS.P00\",\"type\":\"integer\",\"kind\":"
    "\"count\",\"value\":1}]";

// The XML document from the summary on.
std::string xml_closing(const std::string& summary) {
  return "\n<Text>" + summary + "</Text>\n\n</Prtg>\n\n";
}

// The whole ScriptV2 document, with the one channel or none.
std::string script_v2_left(const char* status, const std::string& summary, bool channel) {
  return std::string("{\"version\":2,\"status\":\"") + status + "\",\"message\":\"" + summary +
         "\"" + (channel ? kScriptV2Channel : "") + "}\n";
}

// The points of a run, in their order, and how the group stands at each.
enum class Point {
  kCreated,        // before the header
  kHeader,         // the header written
  kVisiting,       // a system's visit begun
  kCounted,        // its channel written, its logoff to come
  kProcessed,      // its visit ended: processed
  kVisitingAgain,  // the next system's visit begun
  kFailed,         // its visit ended: failed
  kNotCounted,     // a profile that did not open: among the systems only
};

struct Standing {
  Point point;
  const char* what;
  const char* counts;  // the summary's counts at the deadline or a fault
  bool header_written;
  const char* written;     // XML: what went out at this point
  bool script_v2_channel;  // ScriptV2: the channel is in the document
  const char* script_v2_status;
};

const Standing kStandings[] = {
    {Point::kCreated, "before the header", "NoSystems=0, Processed=0, Failed=0", false, "", false,
     "error"},
    {Point::kHeader, "after the header", "NoSystems=0, Processed=0, Failed=0", true, kXmlHeader,
     false, "error"},
    {Point::kVisiting, "during a visit: the system counted failed",
     "NoSystems=1, Processed=0, Failed=1", true, "", false, "error"},
    {Point::kCounted, "during the logoff of a system with its channel",
     "NoSystems=1, Processed=0, Failed=1", true, kXmlChannel, true, "error"},
    {Point::kProcessed, "after a processed system", "NoSystems=1, Processed=1, Failed=0", true, "",
     true, "warning"},
    {Point::kVisitingAgain, "during the next visit", "NoSystems=2, Processed=1, Failed=1", true, "",
     true, "warning"},
    {Point::kFailed, "after a failed system", "NoSystems=2, Processed=1, Failed=1", true, "", true,
     "warning"},
    {Point::kNotCounted, "after a profile that did not open", "NoSystems=3, Processed=1, Failed=1",
     true, "", true, "warning"},
};

void reach(Point point, GroupReport* report) {
  WpCounts counts{};
  counts[0] = {2, 1, 0};
  switch (point) {
    case Point::kCreated:
      return;
    case Point::kHeader:
      return report->write_header();
    case Point::kVisiting:
    case Point::kVisitingAgain:
      return report->begin_visit();
    case Point::kCounted:
      return report->write_channel(counts, "QAS.P00");
    case Point::kProcessed:
      return report->end_visit(GroupReport::Visit::kProcessed);
    case Point::kFailed:
      return report->end_visit(GroupReport::Visit::kFailed);
    case Point::kNotCounted:
      report->begin_visit();
      return report->end_visit(GroupReport::Visit::kNotCounted);
  }
}

Parameters group_parameters(Dialect dialect) {
  Parameters parameters;
  parameters.dialect = dialect;
  return parameters;
}

// Each test is a run of its own whose document is not finished yet.
class GroupReportTest : public ::testing::Test {
 protected:
  void SetUp() override { deadline_output().finished.store(false); }
};

// At each point the deadline and a fault finish the document: the header
// when it is not out yet, the system being visited counted failed, the
// summary with its suffix; what the run writes at its end has no suffix.
TEST_F(GroupReportTest, WhatTheDeadlineAndAFaultFinishInTheXmlDialect) {
  const Parameters parameters = group_parameters(Dialect::kExexml);
  GroupReport report(parameters, "Used Dialog",
                     std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds), kSeconds);
  for (const Standing& standing : kStandings) {
    SCOPED_TRACE(standing.what);
    EXPECT_EQ(written_by([&] { reach(standing.point, &report); }), standing.written);
    const std::string left = (standing.header_written ? "" : kXmlHeader);
    const std::string summary = std::string("(***) Used Dialog: ") + standing.counts;
    const DeadlineOutput& deadline = deadline_output();
    EXPECT_TRUE(deadline.set);
    EXPECT_EQ(deadline.text, left + xml_closing(summary + kDeadline));
    EXPECT_EQ(deadline.status, ExitStatus::kResult);
    int code = -1;
    EXPECT_EQ(fault_text(&code), left + xml_closing(summary + kFault));
    EXPECT_EQ(code, 0);
  }
  ExitStatus status = ExitStatus::kError;
  EXPECT_EQ(written_by([&] { status = report.write_summary(); }),
            xml_closing("(***) Used Dialog: NoSystems=3, Processed=1, Failed=1"));
  EXPECT_EQ(status, ExitStatus::kResult);
  EXPECT_TRUE(deadline_output().finished.load());
}

// ScriptV2 writes nothing before its end: the deadline's and a fault's
// document is the whole one, its status error while no system is
// processed, else warning; a channel written is in it from then on.
TEST_F(GroupReportTest, WhatTheDeadlineAndAFaultFinishInScriptV2) {
  const Parameters parameters = group_parameters(Dialect::kScriptV2);
  GroupReport report(parameters, "Used Dialog",
                     std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds), kSeconds);
  for (const Standing& standing : kStandings) {
    SCOPED_TRACE(standing.what);
    EXPECT_EQ(written_by([&] { reach(standing.point, &report); }), "");
    const std::string summary = std::string("(***) Used Dialog: ") + standing.counts;
    const DeadlineOutput& deadline = deadline_output();
    EXPECT_EQ(deadline.text, script_v2_left(standing.script_v2_status, summary + kDeadline,
                                            standing.script_v2_channel));
    EXPECT_EQ(deadline.status, ExitStatus::kResult);
    int code = -1;
    EXPECT_EQ(fault_text(&code), script_v2_left(standing.script_v2_status, summary + kFault,
                                                standing.script_v2_channel));
    EXPECT_EQ(code, 0);
  }
  ExitStatus status = ExitStatus::kError;
  EXPECT_EQ(
      written_by([&] { status = report.write_summary(); }),
      script_v2_left("warning", "(***) Used Dialog: NoSystems=3, Processed=1, Failed=1", true));
  EXPECT_EQ(status, ExitStatus::kResult);
}

}  // namespace
}  // namespace velotrix
