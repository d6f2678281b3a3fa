#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shared_library.h"

namespace velotrix {

namespace {

using Directories = std::vector<std::string>;

// A directory of its own below the test's temporary directory, made afresh.
std::string fresh_directory(const std::string& name) {
  const std::string directory = testing::TempDir() + name + "/";
  std::filesystem::remove_all(directory);
  EXPECT_EQ(mkdir(directory.c_str(), 0700), 0);
  return directory;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(AbsolutePathElements, KeepsAbsoluteElementsOnceAndDropsEmptyAndRelativeOnes) {
  struct Case {
    const char* value;
    Directories expected;
  };
  const Case cases[] = {
      {"", {}},
      {":", {}},
      {".", {}},
      {"/opt/sap/lib:", {"/opt/sap/lib/"}},
      {":/opt/sap/lib", {"/opt/sap/lib/"}},
      {"/a::/b/", {"/a/", "/b/"}},
      {"lib:./x:../y:/z", {"/z/"}},
      {"/a:/b:/a/", {"/a/", "/b/"}},
      {"/", {"/"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(absolute_path_elements(c.value), c.expected) << c.value;
  }
}

TEST(ConfiguredLibraryDirectories, ReadsDirectoriesAndIncludedFilesInOrder) {
  const std::string directory = fresh_directory("ld-conf");
  ASSERT_EQ(mkdir((directory + "conf.d").c_str(), 0700), 0);
  write_file(directory + "conf.d/b.conf", "/usr/lib/b\n");
  write_file(directory + "conf.d/a.conf", "# a comment\n  /usr/lib/a  # after\n\nrelative/lib\n");
  write_file(directory + "conf.d/skipped.txt", "/usr/lib/not\n");
  write_file(directory + "ld.so.conf",
             "/first\ninclude conf.d/*.conf\nhwcap 0 nosegneg\n/first/\n/last\n");
  EXPECT_EQ(configured_library_directories(directory + "ld.so.conf"),
            (Directories{"/first/", "/usr/lib/a/", "/usr/lib/b/", "/last/"}));
}

TEST(ConfiguredLibraryDirectories, AMissingFileOrAnIncludeLoopEnds) {
  const std::string directory = fresh_directory("ld-conf-loop");
  EXPECT_TRUE(configured_library_directories(directory + "none.conf").empty());
  write_file(directory + "loop.conf", "/x\ninclude " + directory + "loop.conf\n");
  EXPECT_EQ(configured_library_directories(directory + "loop.conf"), (Directories{"/x/"}));
}

// An included name that is no regular file is passed over without waiting:
// a named pipe would hold the run until something wrote to it. A file's
// last line needs no line end, and one line of a file longer than a read
// buffer is read whole.
TEST(ConfiguredLibraryDirectories, PassesOverWhatIsNoRegularFile) {
  const std::string directory = fresh_directory("ld-conf-kinds");
  ASSERT_EQ(mkdir((directory + "conf.d").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((directory + "conf.d/a-fifo.conf").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((directory + "conf.d/b-directory.conf").c_str(), 0700), 0);
  const std::string long_directory = "/" + std::string(9000, 'l');
  write_file(directory + "conf.d/c.conf", std::string(20000, '#') + "\n" + long_directory);
  write_file(directory + "conf.d/d.conf", "/usr/lib/d");
  write_file(directory + "ld.so.conf", "include conf.d/*.conf\n/last\n");
  EXPECT_EQ(configured_library_directories(directory + "ld.so.conf"),
            (Directories{long_directory + "/", "/usr/lib/d/", "/last/"}));
}

TEST(SystemLibraryDirectories, AreAbsoluteAndNeverTheWorkingDirectory) {
  const char* saved = std::getenv("LD_LIBRARY_PATH");
  const std::string old_value = saved != nullptr ? saved : "";
  setenv("LD_LIBRARY_PATH", ":lib:/opt/velotrix-test/lib:.", 1);
  const std::vector<NativePath> directories = system_library_directories();
  if (saved != nullptr) {
    setenv("LD_LIBRARY_PATH", old_value.c_str(), 1);
  } else {
    unsetenv("LD_LIBRARY_PATH");
  }
  ASSERT_FALSE(directories.empty());
  EXPECT_EQ(directories.front(), "/opt/velotrix-test/lib/");
  for (const NativePath& directory : directories) {
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/') << directory;
    EXPECT_EQ(directory.back(), '/') << directory;
  }
}

// Only a regular file, reached through links or not, is a candidate: a
// named pipe would block the load in open(), and the others are no library.
TEST(LibraryFilePresent, OnlyARegularFileAfterLinksCounts) {
  const std::string directory = fresh_directory("library-files");
  write_file(directory + "file", "x");
  ASSERT_EQ(symlink((directory + "file").c_str(), (directory + "link").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent", (directory + "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((directory + "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink((directory + "fifo").c_str(), (directory + "fifo-link").c_str()), 0);
  ASSERT_EQ(mkdir((directory + "directory").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/null", (directory + "device").c_str()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = directory + "socket";
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  close(listener);
  struct Case {
    const char* name;
    bool present;
  };
  const Case cases[] = {
      {"file", true},       {"link", true},    {"missing", false},
      {"dangling", false},  {"fifo", false},   {"fifo-link", false},
      {"directory", false}, {"device", false}, {"socket", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library_file_present(directory + c.name), c.present) << c.name;
  }
}

}  // namespace

}  // namespace velotrix
