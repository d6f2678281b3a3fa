// Fuzz target: the ELF reader that finds the libraries an RFC library needs,
// on any bytes of a library file. It must never read outside the file (the
// sanitizers see to that, as the bytes are exactly the input), and what it
// accepts keeps its bounds: at most 1024 names, each non-empty, without a
// NUL, at most 4096 bytes.
#include "fuzz/fuzz_support.h"
#include "platform/shared_library_elf.h"

namespace {

constexpr std::size_t kMostNeeded = 1024;
constexpr std::size_t kLongestName = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ElfDependencies dependencies;
  if (!read_elf_dependencies(MemoryBytes(as_text(data, size)), &dependencies)) return 0;
  if (dependencies.needed.size() > kMostNeeded) rule_broken("more names than allowed");
  if (dependencies.target.elf_class != 1 && dependencies.target.elf_class != 2) {
    rule_broken("an unknown class accepted");
  }
  for (const std::string& name : dependencies.needed) {
    if (name.empty()) rule_broken("an empty name");
    if (name.size() > kLongestName) rule_broken("a name beyond its bound", name);
    if (name.find('\0') != std::string::npos) rule_broken("a NUL in a name", name);
  }
  return 0;
}
