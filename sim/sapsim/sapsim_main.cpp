// sapsim [--log FILE] SCENARIO.json: simulated SAP application servers on
// loopback addresses, driven by a scenario file.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/sapsim/event_log.h"
#include "sim/sapsim/scenario.h"
#include "sim/sapsim/server.h"

namespace {

int usage_error(const char* message) {
  std::fprintf(stderr, "sapsim: %s (usage: sapsim [--log FILE] SCENARIO.json)\n", message);
  return 2;
}

bool read_whole_file(const char* path, std::string& content) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.append(chunk, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log_path = nullptr;
  const char* scenario_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0) {
      if (i + 1 >= argc) return usage_error("--log needs a file");
      log_path = argv[++i];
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
  EventLog log;
  if (log_path != nullptr && !open_event_log(log_path, log)) {
    std::fprintf(stderr, "sapsim: cannot open log file %s\n", log_path);
    return 2;
  }
  return run_server(scenario, log);
}
