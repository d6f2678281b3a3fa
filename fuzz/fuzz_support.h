// What the fuzz targets share: a scratch directory of the target's own for
// readers that open files by name, a quiet standard output, and the way a
// target reports a broken rule. The readers return their errors, so a
// target calls them directly.
#ifndef VELOTRIX_FUZZ_FUZZ_SUPPORT_H_
#define VELOTRIX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The targets call the sensor's readers by their plain names.
namespace velotrix {}
using namespace velotrix;

// Sends standard output to /dev/null and makes the scratch directory. Call
// once, from LLVMFuzzerInitialize.
void prepare_fuzz_process();

// Runs `step` (which must return) with the scratch directory as the working
// directory, for readers of files in the working directory. libFuzzer's own
// files stay where it was started.
void run_in_scratch_dir(void (*step)());

// The scratch directory (an absolute path without a final slash).
const std::string& scratch_dir();

// Writes `content` to `name` in the scratch directory.
void write_scratch_file(std::string_view name, std::string_view content);

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits off the text before the first `separator` (all of it when there is
// none) and removes it, with the separator, from `rest`.
std::string_view take_until(std::string_view& rest, char separator);

// Reports a broken rule of the unit under test and aborts, so that libFuzzer
// keeps the input as a finding.
[[noreturn]] void rule_broken(const char* rule, std::string_view detail = {});

#endif  // VELOTRIX_FUZZ_FUZZ_SUPPORT_H_
