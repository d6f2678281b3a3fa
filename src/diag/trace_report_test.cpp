#include "diag/trace_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file.h"
#include "platform/scratch_directory.h"

namespace velotrix {

namespace {

// Runs each test in a fresh working directory of its own.
class InWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.entered()); }

 private:
  ScratchDirectory scratch_{"trace_report"};
};

using TraceVerdict = InWorkingDirectory;

struct VerdictCase {
  const char* what;
  std::string trace;
  const char* verdict;
};

TEST_F(TraceVerdict, LastReasonAfterTheLastHeaderDecides) {
  const VerdictCase cases[] = {
      {"header then detail", "**** ERROR RfcOpen 2024-01-02 03:04:05\nERROR       R\n", " - R"},
      {"CR LF line ends", "**** ERROR RfcCall x\r\nERROR       partner down\r\n",
       " - partner down"},
      {"second block wins", "**** ERROR a\nERROR       first\n**** ERROR b\nERROR       second\n",
       " - second"},
      {"later detail of one block wins", "**** ERROR a\nERROR       one\nERROR       two\n",
       " - two"},
      {"header after the last reason", "**** ERROR a\nERROR       gone\n**** ERROR b\n",
       " - Please Check Trace-File !"},
      {"empty file", "", " - Please Check Trace-File !"},
      {"detail of eight characters", "**** ERROR a\nERROR xy\n", " - Please Check Trace-File !"},
      {"detail of exactly twelve characters", "ERROR       \n", " - Please Check Trace-File !"},
      {"detail without a header", "ERROR       no header\n", " - no header"},
      {"detail without its line end", "ERROR       last", " - last"},
      {"arrow line", "**** ERROR a\n       ======> arrow reason\n", " - arrow reason"},
      {"arrow line replaces a detail", "ERROR       d\nxxxxxxx======> a\n", " - a"},
      {"detail replaces an arrow line", "xxxxxxx======> a\nERROR       d\n", " - d"},
      {"line both detail and arrow: arrow wins", "ERROR  ======> both\n", " - both"},
      {"arrow line ending at its blank", "**** ERROR a\nERROR       x\n       ======> \n",
       " - Please Check Trace-File !"},
      {"arrow in another column", "      ======> off\n", " - Please Check Trace-File !"},
      {"arrow without its blank", "       ======>x\n", " - Please Check Trace-File !"},
      {"lower-case detail ignored", "error       quiet\n", " - Please Check Trace-File !"},
      {"header without its blank", "**** ERRORx\nERROR       kept\n", " - kept"},
      {"other lines ignored", "ERROR       kept\nsomething else\n\n", " - kept"},
      {"text ends at a NUL byte", std::string("ERROR       ab\0cd\n", 18), " - ab"},
      {"a byte-order mark before the first line",
       "\xEF\xBB\xBF"
       "ERROR       first\n",
       " - first"},
  };
  for (const VerdictCase& c : cases) {
    ASSERT_TRUE(write_file("Dev_Rfc.Trc", c.trace));
    EXPECT_EQ(trace_verdict(), c.verdict) << c.what;
  }
}

TEST_F(TraceVerdict, LongLinesAreReadInPiecesOf99Characters) {
  // A detail of 87 characters fills a piece exactly; what follows is a new
  // line that matches nothing, so the 87 characters stay captured.
  const std::string reason(87, 'r');
  ASSERT_TRUE(write_file("Dev_Rfc.Trc", "ERROR       " + reason + "tail\n"));
  EXPECT_EQ(trace_verdict(), " - " + reason);

  // The continuation of a long line is a line of its own and may match.
  ASSERT_TRUE(write_file("Dev_Rfc.Trc", "ERROR       " + reason + "ERROR       next\n"));
  EXPECT_EQ(trace_verdict(), " - next");
}

TEST_F(TraceVerdict, MissingOrUnreadableTraceFile) {
  EXPECT_EQ(trace_verdict(), " - Look for Trace-File");
  ASSERT_EQ(mkdir("Dev_Rfc.Trc", 0755), 0);
  EXPECT_EQ(trace_verdict(), " - Look for Trace-File");
}

TEST(PrintLabelLine, FillsTheLabelToItsWidth) {
  struct LabelCase {
    const char* label;
    int indentation;
    int width;
    const char* value;
    const char* line;
  };
  const LabelCase cases[] = {
      {"key", 0, 15, "RFC_ERROR_COMMUNICATION", "key             : RFC_ERROR_COMMUNICATION\n"},
      {"operation/code", 0, 15, "", "operation/code  : \n"},
      {"internal status", 0, 15, "v", "internal status : v\n"},
      {"longer than the width", 0, 15, "v", "longer than the width : v\n"},
      {"key", 2, 5, "v", "  key   : v\n"},
  };
  for (const LabelCase& c : cases) {
    testing::internal::CaptureStdout();
    print_label_line(c.label, c.indentation, c.width, c.value);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.label;
  }
}

TEST(LogText, ControlCharactersBecomeQuestionMarks) {
  struct TextCase {
    const char* what;
    std::string text;
    const char* shown;
  };
  const TextCase cases[] = {
      {"plain text", "C:\\velotrix.exe", "C:\\velotrix.exe"},
      {"empty", "", ""},
      {"line ends", "a\nb\r\nc", "a?b??c"},
      {"a forged log line", "x\n0 RfcOpen called ", "x?0 RfcOpen called "},
      {"TAB, NUL, ESC, DEL", std::string("\t\0\x1b\x7f", 4), "????"},
      {"the ends of the control range", "\x01\x1f\x20~", "?? ~"},
      {"8-bit bytes stay", "\x80\x9f\xa0\xe9\xff", "\x80\x9f\xa0\xe9\xff"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(log_text(c.text), c.shown) << c.what;
}

using DiagnosticStream = InWorkingDirectory;

TEST_F(DiagnosticStream, EachLineIsOneLineWhateverItsTextsHold) {
  TraceLog log(true);
  log.line(0, "program started", "/opt/x\n0 RfcOpen called \r");
  log.line(1, "step\twith\x7f", std::string("a\0b", 3));
  std::string content;
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content, "0 program started /opt/x?0 RfcOpen called ?\n1 step?with? a?b\n");
}

TEST_F(DiagnosticStream, OpensAtItsFirstLineAndMovesALargeLogAside) {
  TraceLog unrequested(false);
  unrequested.line(0, "program started", "velotrix");
  EXPECT_EQ(file_size("Velotrix.Log"), -1) << "no stream without ,SYSLOG";
  TraceLog log(true);
  log.diagnostic_line("* Pgrm aborted...");
  EXPECT_EQ(file_size("Velotrix.Log"), -1) << "the handler's line opens no stream";

  const std::string large(1024 * 1024 + 1, 'x');
  ASSERT_TRUE(write_file("Velotrix.Log", large));
  ASSERT_TRUE(write_file("Velotrix.Log.1", "older"));
  log.line(0, "program started", "C:\\velotrix.exe");
  log.line(3, "RfcCall called", "");
  log.diagnostic_line("* Pgrm aborted...");

  std::string content;
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content, "0 program started C:\\velotrix.exe\n3 RfcCall called \n* Pgrm aborted...\n");
  ASSERT_TRUE(read_file("Velotrix.Log.1", &content));
  EXPECT_EQ(content, large);

  // Once open, the stream stays open: no second rotation.
  ASSERT_TRUE(write_file("Velotrix.Log", large));
  log.line(1, "RfcOpen called", "");
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content, large + "1 RfcOpen called \n");
}

}  // namespace

}  // namespace velotrix
