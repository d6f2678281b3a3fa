// sapsim [--log FILE] [--pid-file FILE] SCENARIO.json: simulated SAP
// application servers on loopback addresses, driven by a scenario file.
// sapsim --wait-ready OUT ERR [SECONDS]: waits for a sapsim started in the
// background whose standard output and error go to OUT and ERR.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/sapsim/event_log.h"
#include "sim/sapsim/platform.h"
#include "sim/sapsim/ready_wait.h"
#include "sim/sapsim/scenario.h"
#include "sim/sapsim/server.h"

namespace sapsim {

namespace {

int usage_error(const char* message) {
  std::fprintf(stderr,
               "sapsim: %s (usage: sapsim [--log FILE] [--pid-file FILE] SCENARIO.json, or sapsim "
               "--wait-ready OUT ERR [SECONDS])\n",
               message);
  // Status 2 is shared by refused arguments, an unreadable or invalid scenario, and a log or pid
  // file that cannot be written, so callers can return this result directly.
  return 2;
}

// The process id and a line end (CR LF on Windows, where a batch file reads
// it with "set /p").
bool write_pid_file(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return false;
  const std::string pid = std::to_string(current_process_id()) + "\n";
  const bool written = std::fwrite(pid.data(), 1, pid.size(), f) == pid.size();
  // The file is closed even after a short write. The result of fclose counts too, because buffered
  // bytes may fail to reach the disk only at that point.
  return std::fclose(f) == 0 && written;
}

int wait_ready_main(int argc, char** argv) {
  // argc includes the program name and --wait-ready itself: 4 means OUT and ERR alone, 5 means
  // SECONDS as well.
  if (argc != 4 && argc != 5) return usage_error("--wait-ready needs OUT and ERR");
  int seconds = 30;
  if (argc == 5) {
    char* end = nullptr;
    const long n = std::strtol(argv[4], &end, 10);
    // Text without digits leaves end at the start and "30x" leaves it at the x; both are refused.
    // A number too large for long comes back as LONG_MAX and fails the upper bound.
    if (end == argv[4] || *end != '\0' || n < 1 || n > 3600) {
      return usage_error("--wait-ready needs SECONDS from 1 to 3600");
    }
    seconds = static_cast<int>(n);
  }
  std::string message;
  // At the upper limit this passes 3600 * 1000 = 3,600,000 milliseconds, which fits an int.
  const int status = wait_until_ready(argv[2], argv[3], seconds * 1000, message);
  std::fputs(message.c_str(), stderr);
  return status;
}

bool read_whole_file(const char* path, std::string& content) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
  // read from a broken one.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

int run(int argc, char** argv) {
  // The wait mode is recognized only as the first argument; further back, "--wait-ready" ends as
  // an unexpected argument.
  if (argc > 1 && std::strcmp(argv[1], "--wait-ready") == 0) return wait_ready_main(argc, argv);
  const char* log_path = nullptr;
  const char* pid_path = nullptr;
  const char* scenario_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0) {
      if (i + 1 >= argc) return usage_error("--log needs a file");
      // Taking the value here advances i past it, so it is not looked at as an option or a
      // scenario. If the option is repeated, the last value wins.
      log_path = argv[++i];
    } else if (std::strcmp(argv[i], "--pid-file") == 0) {
      if (i + 1 >= argc) return usage_error("--pid-file needs a file");
      pid_path = argv[++i];
    } else if (scenario_path == nullptr && argv[i][0] != '-') {
      scenario_path = argv[i];
    } else {
      return usage_error("unexpected argument");
    }
  }
  if (scenario_path == nullptr) return usage_error("no scenario given");

  std::string text;
  if (!read_whole_file(scenario_path, text)) {
    std::fprintf(stderr, "sapsim: cannot read scenario %s\n", scenario_path);
    return 2;
  }
  Scenario scenario;
  std::string error;
  if (!parse_scenario(text, scenario, error)) {
    std::fprintf(stderr, "sapsim: %s: %s\n", scenario_path, error.c_str());
    return 2;
  }
  // The log and the pid file are touched only after the scenario has been accepted, so a bad
  // scenario leaves both as they were.
  EventLog log;
  if (log_path != nullptr && !open_event_log(log_path, log)) {
    std::fprintf(stderr, "sapsim: cannot open log file %s\n", log_path);
    return 2;
  }
  if (pid_path != nullptr && !write_pid_file(pid_path)) {
    std::fprintf(stderr, "sapsim: cannot write pid file %s\n", pid_path);
    return 2;
  }
  return run_server(scenario, log);
}

}  // namespace

}  // namespace sapsim

int main(int argc, char** argv) {
  return sapsim::run(argc, argv);
}
