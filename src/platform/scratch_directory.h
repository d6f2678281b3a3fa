// For tests of code that works in the working directory: a fresh directory
// of its own, made the working directory while the value lives; then the
// previous working directory is restored and the directory removed.
#ifndef VELOTRIX_PLATFORM_SCRATCH_DIRECTORY_H_
#define VELOTRIX_PLATFORM_SCRATCH_DIRECTORY_H_

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace velotrix {

class ScratchDirectory {
 public:
  // A directory "<prefix>-<number>" under the system's temporary directory.
  explicit ScratchDirectory(std::string_view prefix) {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (error) return;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 numbers(seed());
    for (int attempt = 0; attempt < kAttempts && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / (std::string(prefix) + "-" + std::to_string(numbers()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) return;
    std::filesystem::current_path(path_, error);
    entered_ = !error;
  }

  ~ScratchDirectory() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // True when the directory was made and is the working directory.
  bool entered() const { return entered_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  static constexpr int kAttempts = 100;

  std::filesystem::path previous_;
  std::filesystem::path path_;
  bool entered_ = false;
};

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_SCRATCH_DIRECTORY_H_
