#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>
#include <thread>

#include "platform/standard_input.h"

namespace velotrix {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A pipe, both ends closed when the value goes out of scope.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(ends), 0); }
  ~Pipe() {
    close_writer();
    if (ends[0] >= 0) close(ends[0]);
  }
  void write_text(std::string_view text) const {
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_writer() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  int reader() const { return ends[0]; }
  int ends[2] = {-1, -1};
};

TEST(ReadDescriptor, ReadsAClosedPipeToItsEndWithoutWaiting) {
  Pipe input;
  input.write_text("PRD PERCENT\n");
  input.close_writer();
  const Clock::time_point started = Clock::now();
  EXPECT_EQ(read_descriptor(input.reader(), 4097, milliseconds(5000)), "PRD PERCENT\n");
  EXPECT_LT(Clock::now() - started, milliseconds(1000));
}

TEST(ReadDescriptor, APipeLeftOpenEndsTheReadWhenTheWaitIsOver) {
  Pipe input;
  input.write_text("PRD");
  const Clock::time_point started = Clock::now();
  EXPECT_EQ(read_descriptor(input.reader(), 4097, milliseconds(300)), "PRD");
  const auto took = Clock::now() - started;
  EXPECT_GE(took, milliseconds(300));
  EXPECT_LT(took, milliseconds(2000));
}

TEST(ReadDescriptor, WaitsForWhatComesLaterUntilTheEnd) {
  Pipe input;
  std::thread writer([&input] {
    std::this_thread::sleep_for(milliseconds(100));
    input.write_text("PRD ");
    std::this_thread::sleep_for(milliseconds(100));
    input.write_text("PERCENT\n");
    input.close_writer();
  });
  EXPECT_EQ(read_descriptor(input.reader(), 4097, milliseconds(5000)), "PRD PERCENT\n");
  writer.join();
}

TEST(ReadDescriptor, StopsAtTheLimit) {
  Pipe input;
  input.write_text(std::string(5000, 'x'));
  EXPECT_EQ(read_descriptor(input.reader(), 4097, milliseconds(5000)), std::string(4097, 'x'));
}

TEST(ReadDescriptor, NothingFromTheNullDeviceOrADescriptorOpenForWriting) {
  const int null_in = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_in, 0);
  EXPECT_EQ(read_descriptor(null_in, 4097, milliseconds(5000)), "");
  close(null_in);
  // A standard input closed at start is the null device opened for writing.
  const int null_out = open("/dev/null", O_WRONLY);
  ASSERT_GE(null_out, 0);
  const Clock::time_point started = Clock::now();
  EXPECT_EQ(read_descriptor(null_out, 4097, milliseconds(5000)), "");
  EXPECT_LT(Clock::now() - started, milliseconds(1000));
  close(null_out);
}

TEST(ReadDescriptor, AnEndlessDeviceGivesTheLimit) {
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  EXPECT_EQ(read_descriptor(zero, 4097, milliseconds(5000)).size(), 4097u);
  close(zero);
}

}  // namespace
}  // namespace velotrix
