// Test helpers for the stand-ins and sapsim: a real sapsim process on a
// loopback address of the test's own, a temporary working directory, and a
// raw client that speaks the frames directly. Nothing here calls the sensor.
#ifndef VELOTRIX_SIM_RFCLIB_SIM_PROCESS_H_
#define VELOTRIX_SIM_RFCLIB_SIM_PROCESS_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/wire/wire.h"

namespace standin {

// A loopback address no other test process uses at the same time.
std::string unique_loopback_host();

// Reads a whole file; empty when it cannot be read.
std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& content);

// Runs `work` on a thread of its own. False when it has not ended within
// `limit_ms`; then `release` is called so that it can end, and it is joined.
bool ends_within(int limit_ms, const std::function<void()>& work,
                 const std::function<void()>& release);

// Replaces every timestamp "yyyy-mm-dd hh:mm:ss" by "{TIME}".
std::string without_times(const std::string& text);

struct SapsimRun {
  pid_t pid = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts sapsim with the arguments; waits for "sapsim ready" when `wait_ready`.
// Returns false when it did not get ready within 10 s.
bool start_sapsim(const std::vector<std::string>& args, SapsimRun& run, bool wait_ready = true);

// Sends the signal and returns sapsim's exit status (-1 when it did not end
// within 10 s or ended by a signal). Standard error goes to `err`.
int stop_sapsim(SapsimRun& run, int signal_number, std::string* err = nullptr);

// Waits for sapsim to end by itself; its exit status, standard error in `err`.
int wait_sapsim(SapsimRun& run, std::string* err = nullptr);

// A test in a fresh temporary working directory with its own loopback host.
// start() writes the scenario (with {HOST} replaced) and runs sapsim --log.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void start(const std::string& scenario_json);
  // Ends sapsim (SIGTERM) and expects exit status 0.
  void stop();

  std::string scenario(const std::string& json) const;
  std::vector<std::string> log_lines() const;
  // sapsim writes its lines as it serves: waits up to 3 s until `n` are there.
  std::vector<std::string> wait_log(std::size_t n) const;
  std::string trace() const;  // Dev_Rfc.Trc, timestamps replaced by {TIME}
  std::string raw_trace() const;

  std::string host;
  std::string dir;

 private:
  std::string old_dir_;
  SapsimRun run_;
};

// ---- a raw client --------------------------------------------------------------

// A blocking TCP connection to host:port; -1 when refused.
int raw_connect(const std::string& host, unsigned port);
bool raw_send(int fd, const std::string& bytes);
// Reads the next whole frame within 5 s; false on end, timeout or garbage.
bool raw_read_frame(int fd, std::string& inbox, wire::FrameType& type, std::string& payload);
// hello + open request, then reads hello + open reply; true when logged on.
bool raw_logon(int fd, std::string& inbox, const wire::OpenRequest& request);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_SIM_PROCESS_H_
