#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace

}  // namespace velotrix
