#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string scratch;

void remove_scratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void prepare_fuzz_process() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) rule_broken("stdout to /dev/null");
  // Memory-backed when the machine has it: the readers open their files by
  // name at every input.
  const bool in_memory =
      std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm");
  const std::filesystem::path base =
      in_memory ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "velotrix-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) rule_broken("scratch directory");
  scratch = pattern;
  std::atexit(remove_scratch);
}

void run_in_scratch_dir(void (*step)()) {
  const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (back < 0 || chdir(scratch.c_str()) != 0) rule_broken("chdir to the scratch directory");
  step();
  if (fchdir(back) != 0) rule_broken("chdir back");
  close(back);
}

const std::string& scratch_dir() {
  return scratch;
}

void write_scratch_file(std::string_view name, std::string_view content) {
  const std::string path = scratch + "/" + std::string(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) rule_broken("scratch file", path);
  if (std::fwrite(content.data(), 1, content.size(), f) != content.size()) {
    rule_broken("scratch file write", path);
  }
  std::fclose(f);
}

std::string_view take_until(std::string_view& rest, char separator) {
  const std::size_t at = rest.find(separator);
  const std::string_view head = rest.substr(0, at);
  rest.remove_prefix(at == std::string_view::npos ? rest.size() : at + 1);
  return head;
}

void rule_broken(const char* rule, std::string_view detail) {
  std::fprintf(stderr, "rule broken: %s", rule);
  if (!detail.empty()) {
    std::fprintf(stderr, ": ");
    std::fwrite(detail.data(), 1, detail.size(), stderr);
  }
  std::fprintf(stderr, "\n");
  std::abort();
}
