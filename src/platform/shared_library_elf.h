// Which libraries an ELF shared library needs: the names of its DT_NEEDED
// entries, read from the file's program headers and dynamic section, as
// the dynamic loader reads them. The file is outside input: every offset,
// size and count is checked against the file before it is used.
#ifndef VELOTRIX_PLATFORM_SHARED_LIBRARY_ELF_H_
#define VELOTRIX_PLATFORM_SHARED_LIBRARY_ELF_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velotrix {

// The bytes of a file, read at an offset.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` with the `count` bytes at `offset`; false when they are not
  // all there.
  virtual bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const = 0;
};

// Bytes held in memory (tests, fuzzing).
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override;

 private:
  std::string_view bytes_;
};

// What an ELF file is built for. A library can load only another of the
// same class (32 or 64 bits), byte order and machine; the loader passes
// over any other file of the name it looks for.
struct ElfTarget {
  unsigned char elf_class = 0;   // 1: 32 bits, 2: 64 bits
  unsigned char byte_order = 0;  // 1: little endian, 2: big endian
  std::uint16_t machine = 0;
  bool operator==(const ElfTarget&) const = default;
};

struct ElfDependencies {
  ElfTarget target;
  // The names of the DT_NEEDED entries, in the file's order.
  std::vector<std::string> needed;
};

// Reads what the ELF file in `source` is built for and which libraries it
// needs. A file with no dynamic section needs none. False for a file that
// is no ELF file or whose headers or dynamic section are malformed: an
// offset or size outside the file, a string that does not end within its
// table, more entries than any library has. The file is read in a few
// whole pieces, none above 64 KiB: its first KiB (the header and, in a
// library, the program headers), the program headers if they lie beyond
// it, the dynamic section, and the range of the string table that holds the
// needed names.
bool read_elf_dependencies(const ByteSource& source, ElfDependencies* dependencies);

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_SHARED_LIBRARY_ELF_H_
