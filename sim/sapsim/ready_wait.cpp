/*
 * Finds out from two redirected output files whether a background sapsim is up, and polls them
 * until it is, has failed or the time runs out. Each look reads both files afresh from the start,
 * so no position is kept between looks.
 */
#include "sim/sapsim/ready_wait.h"

#include <cstdio>

#include "sim/sapsim/platform.h"

namespace sapsim {

namespace {

constexpr const char* kReadyLine = "sapsim ready";
constexpr int kPollMs = 50;

// The whole file; false when it cannot be opened.
bool read_file(const std::string& path, std::string& content) {
  content.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char chunk[4096];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  std::fclose(f);
  return true;
}

// The line must match as a whole and be ended by a line feed, so "sapsim ready soon" does not
// count.
bool has_ready_line(const std::string& output) {
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) return false;  // a line still being written
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kReadyLine) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

ReadyState ready_state(const std::string& out_path, const std::string& err_path,
                       std::string& errors) {
  // The error file comes first: any text in it means failure, even if the ready line is there too.
  if (read_file(err_path, errors) && !errors.empty()) return ReadyState::failed;
  errors.clear();
  std::string output;
  if (read_file(out_path, output) && has_ready_line(output)) return ReadyState::ready;
  return ReadyState::waiting;
}

int wait_until_ready(const std::string& out_path, const std::string& err_path, int timeout_ms,
                     std::string& message) {
  for (int waited = 0;; waited += kPollMs) {
    switch (ready_state(out_path, err_path, message)) {
      case ReadyState::ready:
        return 0;
      case ReadyState::failed:
        return 2;
      case ReadyState::waiting:
        break;
    }
    // Tested after the look, so even a timeout of 0 looks once.
    if (waited >= timeout_ms) {
      // Rounds up to whole seconds: 1000 ms gives 1, 1001 gives 2.
      message = "sapsim: not ready after " + std::to_string((timeout_ms + 999) / 1000) + " s (" +
                out_path + ")\n";
      return 2;
    }
    sleep_milliseconds(kPollMs);
  }
}

}  // namespace sapsim
