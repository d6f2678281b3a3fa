#include "diag/trace_report.h"

#include <gtest/gtest.h>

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
  TraceLog log(true, "Velotrix.Log", "Velotrix.Log.1");
  log.line(0, "program started", "/opt/x\n0 RfcOpen called \r");
  log.line(1, "step\twith\x7f", std::string("a\0b", 3));
  std::string content;
  ASSERT_TRUE(read_file("Velotrix.Log", &content));
  EXPECT_EQ(content, "0 program started /opt/x?0 RfcOpen called ?\n1 step?with? a?b\n");
}

// The stream writes to the path it is given, and moves a large log aside
// to the old path it is given.
TEST_F(DiagnosticStream, OpensAtItsFirstLineAndMovesALargeLogAside) {
  struct PathCase {
    const char* path;
    const char* old_path;
  };
  const PathCase cases[] = {{"Velotrix.Log", "Velotrix.Log.1"}, {"Run.Log", "Run.Log.old"}};
  for (const PathCase& c : cases) {
    TraceLog unrequested(false, c.path, c.old_path);
    unrequested.line(0, "program started", "velotrix");
    EXPECT_EQ(file_size(c.path), -1) << c.path << ": no stream without ,SYSLOG";
    TraceLog log(true, c.path, c.old_path);
    log.diagnostic_line("* Pgrm aborted...");
    EXPECT_EQ(file_size(c.path), -1) << c.path << ": the handler's line opens no stream";

    const std::string large(1024 * 1024 + 1, 'x');
    ASSERT_TRUE(write_file(c.path, large));
    ASSERT_TRUE(write_file(c.old_path, "older"));
    log.line(0, "program started", "C:\\velotrix.exe");
    log.line(3, "RfcCall called", "");
    log.diagnostic_line("* Pgrm aborted...");

    std::string content;
    ASSERT_TRUE(read_file(c.path, &content));
    EXPECT_EQ(content, "0 program started C:\\velotrix.exe\n3 RfcCall called \n* Pgrm aborted...\n")
        << c.path;
    ASSERT_TRUE(read_file(c.old_path, &content));
    EXPECT_EQ(content, large) << c.old_path;

    // Once open, the stream stays open: no second rotation.
    ASSERT_TRUE(write_file(c.path, large));
    log.line(1, "RfcOpen called", "");
    ASSERT_TRUE(read_file(c.path, &content));
    EXPECT_EQ(content, large + "1 RfcOpen called \n") << c.path;
    ASSERT_TRUE(remove_file(c.path));
    ASSERT_TRUE(remove_file(c.old_path));
  }
  // Only the files named were written.
  EXPECT_EQ(file_size("Velotrix.Log"), -1);
  EXPECT_EQ(file_size("Velotrix.Log.1"), -1);
}

}  // namespace

}  // namespace velotrix
