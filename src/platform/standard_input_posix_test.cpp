#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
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

// A descriptor opened for a test, closed when the value goes out of scope.
struct Descriptor {
  explicit Descriptor(int opened) : number(opened) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (number >= 0) close(number);
  }
  int number;
};

TEST(DescriptorCarriesParameters, APipeASocketOrARegularFileButNoDevice) {
  Pipe pipe_input;
  int sockets[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const Descriptor socket_one(sockets[0]);
  const Descriptor socket_two(sockets[1]);
  char file_name[] = "/tmp/velotrix-input-XXXXXX";
  const Descriptor file(mkstemp(file_name));
  ASSERT_GE(file.number, 0);
  unlink(file_name);
  const Descriptor null_in(open("/dev/null", O_RDONLY));
  const Descriptor null_out(open("/dev/null", O_WRONLY));
  const Descriptor zero(open("/dev/zero", O_RDONLY));
  const Descriptor directory(open("/", O_RDONLY | O_DIRECTORY));
  // A number no descriptor of the process has.
  constexpr int kClosed = 1000;
  ASSERT_EQ(fcntl(kClosed, F_GETFD), -1);
  struct Case {
    const char* kind;
    int descriptor;
    bool carries_parameters;
  };
  const Case cases[] = {
      {"pipe", pipe_input.reader(), true},
      {"the writing end of a pipe", pipe_input.ends[1], true},
      {"socket", socket_one.number, true},
      {"regular file", file.number, true},
      {"/dev/null", null_in.number, false},
      {"/dev/null for writing", null_out.number, false},
      {"/dev/zero", zero.number, false},
      {"directory", directory.number, false},
      {"closed descriptor", kClosed, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.descriptor >= 0) << c.kind;
    EXPECT_EQ(descriptor_carries_parameters(c.descriptor), c.carries_parameters) << c.kind;
  }
}

TEST(DescriptorCarriesParameters, ATerminalDoesNot) {
  const Descriptor terminal(posix_openpt(O_RDWR | O_NOCTTY));
  if (terminal.number < 0) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_FALSE(descriptor_carries_parameters(terminal.number));
}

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
