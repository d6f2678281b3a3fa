#include "sim/rfclib/sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "sim/rfclib/standin.h"

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there from a non-blocking descriptor.
void drain(int fd, std::string& out) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

}  // namespace

std::string unique_loopback_host() {
  static unsigned counter = 0;
  const unsigned pid = static_cast<unsigned>(getpid());
  ++counter;
  // These tests take 127.100.x.y to 127.169.x.y; the other test tools have
  // ranges of their own (the table in tests/lib/sapsim_process.py). Every
  // octet comes from its own bits of the process id, so that test processes
  // running side by side never share an address (for process ids below
  // 70 * 16384).
  return "127." + std::to_string(100 + (pid / 16384) % 70) + "." +
         std::to_string((pid / 64) % 256) + "." + std::to_string((pid % 64) * 3 + counter % 3 + 1);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool ends_within(int limit_ms, const std::function<void()>& work,
                 const std::function<void()>& release) {
  std::future<void> done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::milliseconds(limit_ms)) == std::future_status::ready) return true;
  release();
  done.wait();
  return false;
}

std::string without_times(const std::string& text) {
  static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, time, "{TIME}");
}

bool start_sapsim(const std::vector<std::string>& args, SapsimRun& run, bool wait_ready) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(SAPSIM_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SAPSIM_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  run = SapsimRun{pid, out[0], err[0]};
  if (!wait_ready) return true;
  std::string seen;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pollfd p{run.stdout_fd, POLLIN, 0};
    poll(&p, 1, 50);
    drain(run.stdout_fd, seen);
    if (seen.find("sapsim ready\n") != std::string::npos) return true;
    int status = 0;
    if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
      run.pid = -1;
      return false;
    }
  }
  return false;
}

int wait_sapsim(SapsimRun& run, std::string* err) {
  if (run.pid < 0) return -1;
  int status = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(run.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
    status = -1;
  }
  std::string e;
  drain(run.stderr_fd, e);
  if (err != nullptr) *err = e;
  close(run.stdout_fd);
  close(run.stderr_fd);
  run = SapsimRun{};
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int stop_sapsim(SapsimRun& run, int signal_number, std::string* err) {
  if (run.pid < 0) return -1;
  kill(run.pid, signal_number);
  return wait_sapsim(run, err);
}

// ---- SimTest -------------------------------------------------------------------

void SimTest::SetUp() {
  old_dir_ = std::filesystem::current_path().string();
  char pattern[] = "/tmp/sim_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = pattern;
  std::filesystem::current_path(dir);
  host = unique_loopback_host();
  set_error_callback(nullptr);
}

void SimTest::TearDown() {
  close_connection(0);
  if (run_.pid >= 0) stop();
  std::filesystem::current_path(old_dir_);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string SimTest::scenario(const std::string& json) const {
  return replace_all(json, "{HOST}", host);
}

void SimTest::start(const std::string& scenario_json) {
  write_text("scenario.json", scenario(scenario_json));
  ASSERT_TRUE(start_sapsim({"--log", dir + "/sapsim.log", dir + "/scenario.json"}, run_))
      << "sapsim did not get ready";
}

void SimTest::stop() {
  std::string err;
  EXPECT_EQ(stop_sapsim(run_, SIGTERM, &err), 0);
  EXPECT_EQ(err, "");
}

std::vector<std::string> SimTest::log_lines() const {
  std::vector<std::string> lines;
  std::istringstream in(read_text(dir + "/sapsim.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SimTest::wait_log(std::size_t n) const {
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  std::vector<std::string> lines = log_lines();
  while (lines.size() < n && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines = log_lines();
  }
  return lines;
}

std::string SimTest::raw_trace() const {
  return read_text(dir + "/Dev_Rfc.Trc");
}

std::string SimTest::trace() const {
  return without_times(raw_trace());
}

// ---- a raw client --------------------------------------------------------------

int raw_connect(const std::string& host, unsigned port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  inet_pton(AF_INET, host.c_str(), &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

bool raw_send(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool raw_read_frame(int fd, std::string& inbox, wire::FrameType& type, std::string& payload) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    wire::FrameView v;
    const wire::FrameStatus s = wire::peek_frame(inbox, v);
    if (s == wire::FrameStatus::malformed) return false;
    if (s == wire::FrameStatus::complete) {
      type = v.type;
      payload.assign(v.payload);
      inbox.erase(0, v.size);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[16384];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    inbox.append(buffer, static_cast<std::size_t>(n));
  }
}

bool raw_logon(int fd, std::string& inbox, const wire::OpenRequest& request) {
  std::string out;
  wire::append_frame(wire::Hello{}, out);
  wire::append_frame(request, out);
  if (!raw_send(fd, out)) return false;
  wire::FrameType type;
  std::string payload;
  wire::Hello hello;
  if (!raw_read_frame(fd, inbox, type, payload) || type != wire::FrameType::hello ||
      !wire::decode(payload, hello)) {
    return false;
  }
  wire::OpenReply reply;
  return raw_read_frame(fd, inbox, type, payload) && type == wire::FrameType::open_reply &&
         wire::decode(payload, reply) && reply.logon == wire::Logon::ok;
}

}  // namespace standin
