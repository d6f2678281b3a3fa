// Waiting for a background sapsim through its redirected output files.
#include "sim/sapsim/ready_wait.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace sapsim {

namespace {

// Gives each test a new directory of its own, so tests running at the same time do not see each
// other's files. Neither file exists until a test writes it.
class ReadyWait : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char name[] = "/tmp/ready_wait_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    out_ = dir_ + "/sapsim.out";
    err_ = dir_ + "/sapsim.err";
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty directory.
    std::remove(out_.c_str());
    std::remove(err_.c_str());
    rmdir(dir_.c_str());
  }

  // No content means no file, which is different from an empty one. The old file is removed first,
  // so nothing of the previous case remains.
  static void write(const std::string& path, const std::optional<std::string>& content) {
    std::remove(path.c_str());
    if (!content) return;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content->data(), 1, content->size(), f);
    std::fclose(f);
  }

  std::string dir_, out_, err_;
};

TEST_F(ReadyWait, StateFromTheTwoFiles) {
  struct Case {
    const char* name;
    std::optional<std::string> out;
    std::optional<std::string> err;
    ReadyState state;
  };
  const Case cases[] = {
      {"neither file yet", std::nullopt, std::nullopt, ReadyState::waiting},
      {"both empty", "", "", ReadyState::waiting},
      {"ready, LF", "sapsim ready\n", "", ReadyState::ready},
      {"ready, CR LF (Windows)", "sapsim ready\r\n", std::nullopt, ReadyState::ready},
      {"ready after other lines", "starting\nsapsim ready\n", "", ReadyState::ready},
      {"line not ended yet", "sapsim ready", "", ReadyState::waiting},
      {"another line", "sapsim ready soon\n", "", ReadyState::waiting},
      {"a failure", "", "sapsim: cannot listen on 127.0.0.1:3300 (PRD): in use\n",
       ReadyState::failed},
      {"a failure, no output file", std::nullopt, "sapsim: cannot read scenario s.json\n",
       ReadyState::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(out_, c.out);
    write(err_, c.err);
    std::string errors;
    EXPECT_EQ(ready_state(out_, err_, errors), c.state);
    // Only a failure hands text back, and then exactly that of the error file; otherwise the
    // string must be empty.
    EXPECT_EQ(errors, c.state == ReadyState::failed ? *c.err : "");
  }
}

TEST_F(ReadyWait, ReturnsOnceTheOutputSaysReady) {
  write(err_, "");
  // Writes the ready line from a second thread while the main one is already polling.
  std::thread later([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write(out_, "sapsim ready\n");
  });
  const auto start = std::chrono::steady_clock::now();
  std::string message;
  const int status = wait_until_ready(out_, err_, 10000, message);
  const auto waited = std::chrono::steady_clock::now() - start;
  later.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(message, "");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  // Far below the timeout of 10 seconds, so the wait must have ended because of the line and not
  // the time.
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
}

TEST_F(ReadyWait, PassesAFailureOnAndGivesUpAfterTheTime) {
  write(err_, "sapsim: cannot read scenario s.json\n");
  std::string message;
  EXPECT_EQ(wait_until_ready(out_, err_, 10000, message), 2);
  EXPECT_EQ(message, "sapsim: cannot read scenario s.json\n");

  // Takes the failure away, as it would otherwise end the second wait at the first look.
  write(err_, std::nullopt);
  write(out_, "sapsim ready");  // never ended by a line end
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_until_ready(out_, err_, 1000, message), 2);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The message of the earlier failure has been replaced, and 1000 ms is reported as 1 s.
  EXPECT_EQ(message, "sapsim: not ready after 1 s (" + out_ + ")\n");
}

}  // namespace

}  // namespace sapsim
