#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_directory.h"

namespace velotrix {

namespace {

#ifndef _WIN32
TEST(HostPath, MapsWindowsPathsUnderTheDriveRoot) {
  setenv("VELOTRIX_ROOT", "/tmp/root/", 1);
  EXPECT_EQ(host_path("C:\\PRTG_Path.Txt"), "/tmp/root/PRTG_Path.Txt");
  EXPECT_EQ(host_path("\\Program Files\\PRTG\\x"), "/tmp/root/Program Files/PRTG/x");
  EXPECT_EQ(host_path("d:relative\\x.P00"), "relative/x.P00");
  EXPECT_EQ(host_path("PRD.P00"), "PRD.P00");
  EXPECT_EQ(host_path("\\\\server\\share\\x"), "/tmp/root//server/share/x");
  unsetenv("VELOTRIX_ROOT");
  EXPECT_EQ(host_path("C:\\PRTG_Path.Txt"), "/PRTG_Path.Txt");
  EXPECT_EQ(host_path("1:\\x"), "1:/x");
}
#endif

std::vector<std::string> lines_of(const std::string& content, std::size_t max_chars) {
  // A file of each test's own: ctest runs the tests side by side.
  const std::string path = testing::TempDir() + "lines_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  EXPECT_TRUE(write_file(path, content));
  InputFile file;
  EXPECT_TRUE(open_input(path, &file));
  std::vector<std::string> lines;
  std::string line;
  while (read_line(&file, max_chars, &line)) lines.push_back(line);
  return lines;
}

TEST(ReadLine, HandlesLineEndsNulBytesAndLongLines) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of("a\nb\r\nc\r", 99), (Lines{"a", "b", "c"}));
  EXPECT_EQ(lines_of("a\r\r\nb", 99), (Lines{"a\r", "b"}));
  EXPECT_EQ(lines_of(std::string("x\0y\nz", 5), 99), (Lines{"x", "z"}));
  EXPECT_EQ(lines_of("abcdef\n", 4), (Lines{"abcd", "ef"}));
  EXPECT_EQ(lines_of("abcd\n", 4), (Lines{"abcd", ""}));
  EXPECT_EQ(lines_of("abc\n", 4), (Lines{"abc"}));
  EXPECT_EQ(lines_of("\x1a"
                     "a\n",
                     99),
            (Lines{"\x1a"
                   "a"}));
  EXPECT_EQ(lines_of("", 99), Lines{});
}

TEST(ByteOrderMark, OnlyTheUtf8MarkAtTheStartCounts) {
  struct MarkCase {
    std::string start;
    std::size_t length;
  };
  const MarkCase cases[] = {
      {"", 0},
      {"\xEF", 0},
      {"\xEF\xBB", 0},
      {"\xEF\xBB\xBF", 3},
      {"\xEF\xBB\xBF"
       "Extcompany.:",
       3},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", 3},
      {"x\xEF\xBB\xBF", 0},
      {"\xEF\xBB\xBE", 0},
      {"\xBB\xBF", 0},
      {"\xFF\xFE", 0},  // UTF-16: not a text file the sensor reads
      {"\xFE\xFF", 0},
  };
  for (const MarkCase& c : cases) EXPECT_EQ(byte_order_mark_length(c.start), c.length) << c.start;
}

TEST(ReadLine, AByteOrderMarkAtTheStartIsSkipped) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of("\xEF\xBB\xBF"
                     "a\r\nb\n",
                     99),
            (Lines{"a", "b"}));
  EXPECT_EQ(lines_of("\xEF\xBB\xBF", 99), Lines{});
  EXPECT_EQ(lines_of("\xEF\xBB\xBF\n", 99), Lines{""});
  // The mark takes no place in the first piece.
  EXPECT_EQ(lines_of("\xEF\xBB\xBF"
                     "abcd\n",
                     4),
            (Lines{"abcd", ""}));
  // Only one mark, and only at the start; anything else is text.
  EXPECT_EQ(lines_of("\xEF\xBB\xBF\xEF\xBB\xBF"
                     "a",
                     99),
            (Lines{"\xEF\xBB\xBF"
                   "a"}));
  EXPECT_EQ(lines_of("a\n\xEF\xBB\xBF"
                     "b",
                     99),
            (Lines{"a",
                   "\xEF\xBB\xBF"
                   "b"}));
  EXPECT_EQ(lines_of("\xEF\xBB"
                     "a",
                     99),
            (Lines{"\xEF\xBB"
                   "a"}));
  // Files shorter than a mark are read from their start.
  EXPECT_EQ(lines_of("a", 99), (Lines{"a"}));
  EXPECT_EQ(lines_of("ab", 99), (Lines{"ab"}));
}

TEST(Files, AnOpenedFileSkipsItsMarkAWholeFileReadKeepsIt) {
  const std::string path = testing::TempDir() + "marked.ini";
  const std::string marked =
      "\xEF\xBB\xBF"
      "DEST=PRD\n";
  ASSERT_TRUE(write_file(path, marked));
  InputFile file;
  ASSERT_TRUE(open_input(path, &file));
  std::string content;
  ASSERT_TRUE(read_rest(&file, &content));
  EXPECT_EQ(content, "DEST=PRD\n");
  ASSERT_TRUE(read_file(path, &content));
  EXPECT_EQ(content, marked);
  EXPECT_TRUE(remove_file(path));
}

TEST(Files, DirectoriesDoNotOpen) {
  InputFile file;
  EXPECT_FALSE(open_input(testing::TempDir(), &file));
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(file_exists(testing::TempDir() + "no-such-file"));
}

#ifndef _WIN32
// A FIFO without its other end would hold an open for reading or writing
// forever; neither may wait, and neither takes it for a file.
TEST(Files, NothingButARegularFileOpensAndNothingWaits) {
  const std::string dir = testing::TempDir() + "kinds_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = dir + "/dangling";
  std::filesystem::create_symlink(dir + "/nothing", dangling);
  const std::string device = dir + "/device";
  std::filesystem::create_symlink("/dev/null", device);
  struct Case {
    const std::string* path;
    bool present;     // entry_present()
    bool appendable;  // a link to nothing makes its target, as for any file
  };
  const Case cases[] = {
      {&fifo, true, false}, {&device, true, false}, {&dir, false, false}, {&dangling, true, true}};
  EXPECT_FALSE(entry_present(dir + "/nothing"));
  for (const Case& c : cases) {
    InputFile file;
    EXPECT_FALSE(open_input(*c.path, &file)) << *c.path;
    EXPECT_EQ(entry_present(*c.path), c.present) << *c.path;
    EXPECT_EQ(append_file_once(*c.path, "x"), c.appendable) << *c.path;
  }
  ASSERT_TRUE(write_file(dir + "/file", "x"));
  EXPECT_TRUE(entry_present(dir + "/file"));
  std::filesystem::remove_all(dir);
}
#endif

TEST(Files, RemovingAFileLeavesADirectoryOfThatNameAlone) {
  const std::string dir = testing::TempDir() + "removed_" + std::to_string(getpid());
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  EXPECT_FALSE(remove_file(dir));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::filesystem::remove(dir);
}

TEST(Files, ReplaceAtomicallyAndAppend) {
  const std::string path = testing::TempDir() + "replaced.ini";
  ASSERT_TRUE(replace_file_atomically(path, "one"));
  ASSERT_TRUE(replace_file_atomically(path, "two\r\n"));
  std::string content;
  ASSERT_TRUE(read_file(path, &content));
  EXPECT_EQ(content, "two\r\n");
  ASSERT_TRUE(append_file_once(path, "three"));
  ASSERT_TRUE(read_file(path, &content));
  EXPECT_EQ(content, "two\r\nthree");
  EXPECT_EQ(file_size(path), 10);
  EXPECT_TRUE(remove_file(path));
  EXPECT_FALSE(remove_file(path));
  EXPECT_EQ(file_size(path), -1);
}

// What a rotation finds at the file's name.
enum class Entry { kNothing, kFile, kDirectory, kFifo, kLink };

// What is at `path`, without following a link; a file's content goes to
// `content`.
Entry entry_at(const std::string& path, std::string* content) {
  content->clear();
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      EXPECT_TRUE(read_file(path, content)) << path;
      return Entry::kFile;
    case std::filesystem::file_type::directory:
      return Entry::kDirectory;
    case std::filesystem::file_type::fifo:
      return Entry::kFifo;
    case std::filesystem::file_type::symlink:
      return Entry::kLink;
    default:
      return Entry::kNothing;
  }
}

TEST(RotateWhenLarger, MovesOnlyARegularFileAboveTheLimit) {
  constexpr std::string_view kLog = "Velotrix.Log";
  constexpr std::string_view kOld = "Velotrix.Log.1";
  struct Case {
    const char* what;
    Entry at_name;        // what is at kLog before the call
    std::string content;  // of the file at kLog, or of a link's target
    bool old_present;     // kOld holds "previous" before the call
    long long limit;
    bool moved;
  };
  const Case cases[] = {
      {"below the limit", Entry::kFile, "abc", true, 4, false},
      {"at the limit", Entry::kFile, "abcd", true, 4, false},
      {"above the limit, no old file", Entry::kFile, "abcde", false, 4, true},
      {"above the limit, the old file replaced", Entry::kFile, "abcde", true, 4, true},
      {"an empty file at a limit of zero", Entry::kFile, "", true, 0, false},
      {"one byte over a limit of zero", Entry::kFile, "x", true, 0, true},
      {"no file", Entry::kNothing, "", true, 0, false},
      {"a directory", Entry::kDirectory, "", true, -1, false},
#ifndef _WIN32
      {"a FIFO", Entry::kFifo, "", true, -1, false},
      {"a link to a full file", Entry::kLink, "abcde", true, 0, false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch("velotrix-rotate");
    ASSERT_TRUE(scratch.entered());
    const std::string log(kLog);
    switch (c.at_name) {
      case Entry::kFile:
        ASSERT_TRUE(write_file(log, c.content));
        break;
      case Entry::kDirectory:
        ASSERT_TRUE(std::filesystem::create_directory(log));
        break;
#ifndef _WIN32
      case Entry::kFifo:
        ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        break;
      case Entry::kLink:
        ASSERT_TRUE(write_file("target", c.content));
        std::filesystem::create_symlink("target", log);
        break;
#endif
      default:
        break;
    }
    if (c.old_present) {
      ASSERT_TRUE(write_file(kOld, "previous"));
    }

    rotate_when_larger(kLog, kOld, c.limit);

    std::string content;
    std::string old_content;
    const Entry old_entry = entry_at(std::string(kOld), &old_content);
    if (c.moved) {
      EXPECT_EQ(entry_at(log, &content), Entry::kNothing);
      EXPECT_EQ(old_entry, Entry::kFile);
      EXPECT_EQ(old_content, c.content);
      continue;
    }
    EXPECT_EQ(entry_at(log, &content), c.at_name);
    EXPECT_EQ(content, c.at_name == Entry::kFile ? c.content : "");
    EXPECT_EQ(old_entry, c.old_present ? Entry::kFile : Entry::kNothing);
    EXPECT_EQ(old_content, c.old_present ? "previous" : "");
  }
}

#ifndef _WIN32
// Many processes find the same full file at once, rotate it, and append a
// line each. The full file must move once, whole, and every line must land
// in the fresh file: a second move would put a file of a few lines in place
// of the full one, and a move after an append would carry the line away.
TEST(RotateWhenLarger, ProcessesThatFindTheFullFileAtOnceMoveItOnce) {
  constexpr int kProcesses = 16;
  constexpr int kRounds = 20;
  constexpr long long kLimit = 4096;
  std::string full;
  for (int i = 0; full.size() <= kLimit; ++i)
    full += "line " + std::to_string(i) + " of the full log\n";

  ScratchDirectory scratch("velotrix-rotate-race");
  ASSERT_TRUE(scratch.entered());
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(write_file("Velotrix.Log", full));
    std::filesystem::remove("Velotrix.Log.1");

    // The children wait on the pipe; closing its writing end lets them all
    // go at the same moment.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) > 0) {
        }
        rotate_when_larger("Velotrix.Log", "Velotrix.Log.1", kLimit);
        const bool appended =
            append_file_once("Velotrix.Log", "child " + std::to_string(child) + "\n");
        _exit(appended ? 0 : 1);
      }
      ASSERT_GT(pid, 0);
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string old_content;
    ASSERT_TRUE(read_file("Velotrix.Log.1", &old_content));
    EXPECT_TRUE(old_content == full)
        << "the old file holds " << old_content.size() << " of " << full.size() << " bytes";
    std::string fresh;
    ASSERT_TRUE(read_file("Velotrix.Log", &fresh));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < fresh.size();) {
      const std::size_t end = fresh.find('\n', start);
      ASSERT_NE(end, std::string::npos) << fresh;
      lines.push_back(fresh.substr(start, end - start));
      start = end + 1;
    }
    std::vector<std::string> expected;
    for (int child = 0; child < kProcesses; ++child) {
      expected.push_back("child " + std::to_string(child));
    }
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    if (testing::Test::HasFailure()) break;
  }
}
#endif

}  // namespace

}  // namespace velotrix
