#include "platform/shared_library_elf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace velotrix {

namespace {

// The fields of the ELF format this reader uses (System V ABI, "ELF Header",
// "Program Header", "Dynamic Section").
constexpr std::size_t kIdentSize = 16;
constexpr unsigned char kClass32 = 1;
constexpr unsigned char kClass64 = 2;
constexpr unsigned char kLittleEndian = 1;
constexpr unsigned char kBigEndian = 2;
constexpr std::uint32_t kProgramLoad = 1;     // PT_LOAD
constexpr std::uint32_t kProgramDynamic = 2;  // PT_DYNAMIC
constexpr std::uint64_t kDynamicNull = 0;     // DT_NULL
constexpr std::uint64_t kDynamicNeeded = 1;   // DT_NEEDED
constexpr std::uint64_t kDynamicStrtab = 5;   // DT_STRTAB
constexpr std::uint64_t kDynamicStrsz = 10;   // DT_STRSZ
// e_phnum of 0xffff means the count is kept elsewhere; no shared library
// has that many program headers.
constexpr std::uint16_t kProgramHeaderEscape = 0xffff;

// Bounds no real library comes near; beyond them the file is taken for
// malformed rather than read on.
constexpr std::size_t kMostDynamicEntries = 4096;
constexpr std::size_t kMostNeeded = 1024;
constexpr std::size_t kLongestName = 4096;

constexpr std::uint64_t kLastOffset = std::numeric_limits<std::uint64_t>::max();

bool within(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  return offset <= size && count <= size - offset;
}

// The layout of one class of ELF file: where the fields are and how wide.
struct Layout {
  std::uint64_t header_size;
  std::uint64_t phoff_at;
  std::uint64_t phentsize_at;
  std::uint64_t phnum_at;
  std::uint64_t program_header_size;
  std::uint64_t p_offset_at;
  std::uint64_t p_vaddr_at;
  std::uint64_t p_filesz_at;
  std::uint64_t dynamic_entry_size;
  std::size_t word_size;
};

constexpr Layout kLayout32{52, 28, 42, 44, 32, 4, 8, 16, 8, 4};
constexpr Layout kLayout64{64, 32, 54, 56, 56, 8, 16, 32, 16, 8};

// Unsigned fields of the file, in its byte order, each read checked.
class Fields {
 public:
  Fields(const ByteSource& source, bool big_endian) : source_(source), big_endian_(big_endian) {}

  bool unsigned_at(std::uint64_t offset, std::size_t width, std::uint64_t* value) const {
    std::array<unsigned char, 8> bytes{};
    if (width > bytes.size() || !source_.read(offset, width, bytes.data())) return false;
    *value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t at = big_endian_ ? i : width - 1 - i;
      *value = (*value << 8) | bytes[at];
    }
    return true;
  }

 private:
  const ByteSource& source_;
  bool big_endian_;
};

// One segment's place in the file and in memory.
struct Segment {
  std::uint64_t offset = 0;
  std::uint64_t address = 0;
  std::uint64_t file_size = 0;
};

struct ProgramHeaders {
  std::vector<Segment> loads;
  bool has_dynamic = false;
  Segment dynamic;
};

bool read_segment(const Fields& fields, const Layout& layout, std::uint64_t at, Segment* segment) {
  return fields.unsigned_at(at + layout.p_offset_at, layout.word_size, &segment->offset) &&
         fields.unsigned_at(at + layout.p_vaddr_at, layout.word_size, &segment->address) &&
         fields.unsigned_at(at + layout.p_filesz_at, layout.word_size, &segment->file_size);
}

bool read_program_headers(const ByteSource& source, const Fields& fields, const Layout& layout,
                          ProgramHeaders* headers) {
  std::uint64_t offset = 0;
  std::uint64_t entry_size = 0;
  std::uint64_t count = 0;
  if (!fields.unsigned_at(layout.phoff_at, layout.word_size, &offset) ||
      !fields.unsigned_at(layout.phentsize_at, 2, &entry_size) ||
      !fields.unsigned_at(layout.phnum_at, 2, &count)) {
    return false;
  }
  if (count == 0 || count == kProgramHeaderEscape || entry_size < layout.program_header_size) {
    return false;
  }
  // count and entry_size are 16-bit values: their product cannot overflow.
  if (!within(offset, count * entry_size, source.size())) return false;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i * entry_size;
    std::uint64_t type = 0;
    Segment segment;
    if (!fields.unsigned_at(at, 4, &type) || !read_segment(fields, layout, at, &segment)) {
      return false;
    }
    if (type == kProgramLoad) headers->loads.push_back(segment);
    if (type == kProgramDynamic && !headers->has_dynamic) {
      headers->has_dynamic = true;
      headers->dynamic = segment;
    }
  }
  return true;
}

// What the dynamic section says: where the string table lies in memory,
// how long it is, and the offsets of the needed names in it.
struct DynamicSection {
  bool has_strtab = false;
  std::uint64_t strtab_address = 0;
  std::uint64_t strtab_size = 0;
  std::vector<std::uint64_t> needed;
};

bool read_dynamic_section(const ByteSource& source, const Fields& fields, const Layout& layout,
                          const Segment& dynamic, DynamicSection* section) {
  if (!within(dynamic.offset, dynamic.file_size, source.size())) return false;
  const std::uint64_t entries = dynamic.file_size / layout.dynamic_entry_size;
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (i == kMostDynamicEntries) return false;
    const std::uint64_t at = dynamic.offset + i * layout.dynamic_entry_size;
    std::uint64_t tag = 0;
    std::uint64_t value = 0;
    if (!fields.unsigned_at(at, layout.word_size, &tag) ||
        !fields.unsigned_at(at + layout.word_size, layout.word_size, &value)) {
      return false;
    }
    if (tag == kDynamicNull) break;
    if (tag == kDynamicNeeded) {
      if (section->needed.size() == kMostNeeded) return false;
      section->needed.push_back(value);
    } else if (tag == kDynamicStrtab) {
      section->has_strtab = true;
      section->strtab_address = value;
    } else if (tag == kDynamicStrsz) {
      section->strtab_size = value;
    }
  }
  return true;
}

// The file offset of the `size` bytes at `address`, which must lie within
// the file part of one loaded segment.
bool file_offset_of(const std::vector<Segment>& loads, std::uint64_t address, std::uint64_t size,
                    std::uint64_t* offset) {
  for (const Segment& segment : loads) {
    if (address < segment.address) continue;
    const std::uint64_t into = address - segment.address;
    if (!within(into, size, segment.file_size) || into > kLastOffset - segment.offset) continue;
    *offset = segment.offset + into;
    return true;
  }
  return false;
}

// The string at `at` in the table of `table_size` bytes at `table`: it must
// end within the table, with a NUL, and be neither empty nor too long.
bool read_name(const ByteSource& source, std::uint64_t table, std::uint64_t table_size,
               std::uint64_t at, std::string* name) {
  if (at >= table_size) return false;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(table_size - at, kLongestName + 1));
  std::vector<unsigned char> bytes(count);
  if (!source.read(table + at, count, bytes.data())) return false;
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  if (end == bytes.end() || end == bytes.begin()) return false;
  name->assign(bytes.begin(), end);
  return true;
}

bool read_needed_names(const ByteSource& source, const ProgramHeaders& headers,
                       const DynamicSection& section, std::vector<std::string>* names) {
  if (section.needed.empty()) return true;
  std::uint64_t table = 0;
  if (!section.has_strtab ||
      !file_offset_of(headers.loads, section.strtab_address, section.strtab_size, &table) ||
      !within(table, section.strtab_size, source.size())) {
    return false;
  }
  for (const std::uint64_t at : section.needed) {
    std::string name;
    if (!read_name(source, table, section.strtab_size, at, &name)) return false;
    names->push_back(std::move(name));
  }
  return true;
}

bool read_target(const ByteSource& source, ElfTarget* target) {
  std::array<unsigned char, kIdentSize> ident{};
  if (!source.read(0, ident.size(), ident.data())) return false;
  if (std::memcmp(ident.data(),
                  "\x7f"
                  "ELF",
                  4) != 0)
    return false;
  target->elf_class = ident[4];
  target->byte_order = ident[5];
  if (target->elf_class != kClass32 && target->elf_class != kClass64) return false;
  if (target->byte_order != kLittleEndian && target->byte_order != kBigEndian) return false;
  const Fields fields(source, target->byte_order == kBigEndian);
  std::uint64_t machine = 0;
  if (!fields.unsigned_at(18, 2, &machine)) return false;
  target->machine = static_cast<std::uint16_t>(machine);
  return true;
}

}  // namespace

bool MemoryBytes::read(std::uint64_t offset, std::size_t count, unsigned char* out) const {
  if (!within(offset, count, bytes_.size())) return false;
  std::copy_n(bytes_.data() + offset, count, out);
  return true;
}

bool read_elf_dependencies(const ByteSource& source, ElfDependencies* dependencies) {
  ElfDependencies found;
  if (!read_target(source, &found.target)) return false;
  const Layout& layout = found.target.elf_class == kClass64 ? kLayout64 : kLayout32;
  if (source.size() < layout.header_size) return false;
  const Fields fields(source, found.target.byte_order == kBigEndian);
  ProgramHeaders headers;
  if (!read_program_headers(source, fields, layout, &headers)) return false;
  if (headers.has_dynamic) {
    DynamicSection section;
    if (!read_dynamic_section(source, fields, layout, headers.dynamic, &section) ||
        !read_needed_names(source, headers, section, &found.needed)) {
      return false;
    }
  }
  *dependencies = std::move(found);
  return true;
}

}  // namespace velotrix
