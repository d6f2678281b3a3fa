// A FIFO, a device or a directory in place of SapRfc.ini or Dev_Rfc.Trc
// counts as a file that cannot be opened, and the stand-in never waits for
// it: neither for a writer nor for a reader of a FIFO.
#include "sim/rfclib/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "sim/rfclib/saprfc_ini.h"
#include "sim/rfclib/sim_process.h"
#include "sim/rfclib/trace_file.h"

namespace standin {

namespace {

// What stands in place of the file during a case.
enum class Partner { none, writer, reader };

class NotRegularFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "regular_file_test_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
    fifo_ = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override {
    if (partner_ >= 0) close(partner_);
    std::filesystem::remove_all(dir_);
  }

  // Opens the other end of the FIFO; a writer leaves a destination in it.
  void take_part(Partner p) {
    if (p == Partner::none) return;
    partner_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(partner_, 0);
    if (p == Partner::writer) {
      const std::string ini = "DEST=PRD\nTYPE=A\nASHOST=127.0.0.1\nSYSNR=00\n";
      ASSERT_EQ(write(partner_, ini.data(), ini.size()), static_cast<ssize_t>(ini.size()));
    }
  }

  // Bytes waiting in the FIFO.
  std::string in_fifo() {
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while (partner_ >= 0 && (n = read(partner_, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // A stand-in still waiting in open() ends once both ends are there.
  void release() {
    if (partner_ < 0) partner_ = open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
  }

  std::string dir_;
  std::string fifo_;
  int partner_ = -1;
};

TEST_F(NotRegularFiles, NeitherFileIsReadOrWrittenNorWaitedFor) {
  struct Case {
    const char* name;
    Partner partner;
    bool trace;  // Dev_Rfc.Trc; otherwise SapRfc.ini
  };
  const Case cases[] = {
      {"SapRfc.ini, a FIFO without writer", Partner::none, false},
      {"SapRfc.ini, a FIFO with a writer", Partner::writer, false},
      {"Dev_Rfc.Trc, a FIFO without reader", Partner::none, true},
      {"Dev_Rfc.Trc, a FIFO with a reader", Partner::reader, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    take_part(c.partner);
    bool done = true;
    std::string content = "old";
    const auto work = [&] {
      done = c.trace ? append_once(fifo_.c_str(), "**** ERROR RfcOpen\n")
                     : read_destination_file(fifo_.c_str(), content);
    };
    EXPECT_TRUE(ends_within(2000, work, [&] { release(); }));
    EXPECT_FALSE(done);
    EXPECT_EQ(c.trace ? in_fifo() : content, "");  // nothing written, nothing taken
    if (partner_ >= 0) close(partner_);
    partner_ = -1;
  }
}

TEST_F(NotRegularFiles, ADeviceOrADirectoryIsNoFileEither) {
  for (const std::string& path : {std::string("/dev/null"), std::string("/dev/zero"), dir_}) {
    std::string content = "old";
    EXPECT_FALSE(read_destination_file(path.c_str(), content)) << path;
    EXPECT_EQ(content, "") << path;
    EXPECT_FALSE(append_once(path.c_str(), "x")) << path;
  }
}

TEST(ReservedDeviceNames, AreKnownInAnyCaseWithOrWithoutExtension) {
  struct Case {
    const char* path;
    bool device;
  };
  const Case cases[] = {
      {"CON", true},
      {"con", true},
      {"Prn.ini", true},
      {"aux.tar.gz", true},
      {"NUL.", true},
      {"nul .txt", true},
      {"COM1", true},
      {"com9.Trc", true},
      {"LPT1", true},
      {"lpt5.log", true},
      {"C:\\work\\NUL", true},
      {"D:CON.ini", true},
      {"work/AUX", true},
      {"SapRfc.ini", false},
      {"Dev_Rfc.Trc", false},
      {"", false},
      {"COM", false},
      {"COM0", false},
      {"COM10", false},
      {"LPT", false},
      {"CONSOLE", false},
      {"NULL.txt", false},
      {"xCON", false},
      {"CON\\SapRfc.ini", false},  // a directory of that name is another matter
      {"PRN/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_reserved_device_name(c.path), c.device) << c.path;
}

}  // namespace

}  // namespace standin
