#include "platform/shared_library_elf.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// The first read takes this much of the file (or all of a smaller one): the
// header and the program headers, which linkers put right after it.
constexpr std::size_t kFirstRead = 1024;
// No read takes more than this; a longer run of entries is read in several.
// The largest dynamic section read (kMostDynamicEntries entries of 16
// bytes) fits in one.
constexpr std::size_t kLargestRead = 64 * 1024;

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

// The unsigned value of the bytes at `bytes`, one for each index, in either
// byte order: written out in full, so that the compiler makes it one load.
template <std::size_t... Index>
std::uint64_t assembled(const unsigned char* bytes, bool big_endian,
                        std::index_sequence<Index...>) {
  constexpr std::size_t kLast = sizeof...(Index) - 1;
  if (big_endian) return ((std::uint64_t{bytes[Index]} << (8 * (kLast - Index))) | ...);
  return ((std::uint64_t{bytes[Index]} << (8 * Index)) | ...);
}

// Bytes of the file read in one piece, and the unsigned fields in them in
// the file's byte order (2, 4 or 8 bytes wide). A field is taken only where
// the piece holds it.
class Piece {
 public:
  // Reads the `count` bytes at `offset`; false when they are not all in
  // the file.
  bool read(const ByteSource& source, std::uint64_t offset, std::size_t count) {
    bytes_.resize(count);
    offset_ = offset;
    if (source.read(offset, count, bytes_.data())) return true;
    bytes_.clear();
    return false;
  }

  std::uint64_t offset() const { return offset_; }

  bool holds(std::uint64_t offset, std::uint64_t count) const {
    return offset >= offset_ && within(offset - offset_, count, bytes_.size());
  }

  // The bytes at `offset`, which the piece holds.
  const unsigned char* at(std::uint64_t offset) const {
    return bytes_.data() + static_cast<std::size_t>(offset - offset_);
  }

  bool unsigned_at(std::uint64_t offset, std::size_t width, bool big_endian,
                   std::uint64_t* value) const {
    if (!holds(offset, width)) return false;
    const unsigned char* bytes = at(offset);
    switch (width) {
      case 2:
        *value = assembled(bytes, big_endian, std::make_index_sequence<2>());
        return true;
      case 4:
        *value = assembled(bytes, big_endian, std::make_index_sequence<4>());
        return true;
      case 8:
        *value = assembled(bytes, big_endian, std::make_index_sequence<8>());
        return true;
      default:
        return false;
    }
  }

 private:
  std::uint64_t offset_ = 0;
  std::vector<unsigned char> bytes_;
};

// What visiting one entry of a table came to.
enum class Entry { kNext, kLast, kMalformed };

// Visits the `count` entries of `entry_size` bytes (at most kLargestRead)
// at `offset`, which lie within the file, in order, until one is the last:
// from `first` where it holds them all, else reading them a run of whole
// entries at a time. False when a read fails or an entry is malformed.
template <typename Visit>
bool visit_entries(const ByteSource& source, const Piece& first, std::uint64_t offset,
                   std::uint64_t count, std::uint64_t entry_size, Visit visit) {
  Piece run;
  const Piece* piece = &first;
  const bool in_first = count <= std::numeric_limits<std::uint64_t>::max() / entry_size &&
                        first.holds(offset, count * entry_size);
  const std::uint64_t per_read = kLargestRead / entry_size;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i * entry_size;
    if (!in_first && !run.holds(at, entry_size)) {
      const std::uint64_t entries = std::min(per_read, count - i);
      if (!run.read(source, at, static_cast<std::size_t>(entries * entry_size))) return false;
      piece = &run;
    }
    const Entry entry = visit(*piece, at);
    if (entry == Entry::kMalformed) return false;
    if (entry == Entry::kLast) break;
  }
  return true;
}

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

bool read_program_headers(const ByteSource& source, const Piece& head, bool big_endian,
                          const Layout& layout, ProgramHeaders* headers) {
  std::uint64_t offset = 0;
  std::uint64_t entry_size = 0;
  std::uint64_t count = 0;
  if (!head.unsigned_at(layout.phoff_at, layout.word_size, big_endian, &offset) ||
      !head.unsigned_at(layout.phentsize_at, 2, big_endian, &entry_size) ||
      !head.unsigned_at(layout.phnum_at, 2, big_endian, &count)) {
    return false;
  }
  if (count == 0 || count == kProgramHeaderEscape || entry_size < layout.program_header_size) {
    return false;
  }
  // count and entry_size are 16-bit values: their product cannot overflow.
  if (!within(offset, count * entry_size, source.size())) return false;
  return visit_entries(source, head, offset, count, entry_size,
                       [&](const Piece& piece, std::uint64_t at) {
                         std::uint64_t type = 0;
                         Segment segment;
                         if (!piece.unsigned_at(at, 4, big_endian, &type) ||
                             !piece.unsigned_at(at + layout.p_offset_at, layout.word_size,
                                                big_endian, &segment.offset) ||
                             !piece.unsigned_at(at + layout.p_vaddr_at, layout.word_size,
                                                big_endian, &segment.address) ||
                             !piece.unsigned_at(at + layout.p_filesz_at, layout.word_size,
                                                big_endian, &segment.file_size)) {
                           return Entry::kMalformed;
                         }
                         if (type == kProgramLoad) headers->loads.push_back(segment);
                         if (type == kProgramDynamic && !headers->has_dynamic) {
                           headers->has_dynamic = true;
                           headers->dynamic = segment;
                         }
                         return Entry::kNext;
                       });
}

// What the dynamic section says: where the string table lies in memory,
// how long it is, and the offsets of the needed names in it.
struct DynamicSection {
  bool has_strtab = false;
  std::uint64_t strtab_address = 0;
  std::uint64_t strtab_size = 0;
  std::vector<std::uint64_t> needed;
};

// The entries up to DT_NULL, or to the section's end; a section of more
// than kMostDynamicEntries entries must end by then.
bool read_dynamic_section(const ByteSource& source, const Piece& head, bool big_endian,
                          const Layout& layout, const Segment& dynamic, DynamicSection* section) {
  if (!within(dynamic.offset, dynamic.file_size, source.size())) return false;
  const std::uint64_t entries = dynamic.file_size / layout.dynamic_entry_size;
  const std::uint64_t read = std::min<std::uint64_t>(entries, kMostDynamicEntries);
  bool ended = false;
  if (!visit_entries(source, head, dynamic.offset, read, layout.dynamic_entry_size,
                     [&](const Piece& piece, std::uint64_t at) {
                       std::uint64_t tag = 0;
                       std::uint64_t value = 0;
                       if (!piece.unsigned_at(at, layout.word_size, big_endian, &tag) ||
                           !piece.unsigned_at(at + layout.word_size, layout.word_size, big_endian,
                                              &value)) {
                         return Entry::kMalformed;
                       }
                       if (tag == kDynamicNull) {
                         ended = true;
                         return Entry::kLast;
                       }
                       if (tag == kDynamicNeeded) {
                         if (section->needed.size() == kMostNeeded) return Entry::kMalformed;
                         section->needed.push_back(value);
                       } else if (tag == kDynamicStrtab) {
                         section->has_strtab = true;
                         section->strtab_address = value;
                       } else if (tag == kDynamicStrsz) {
                         section->strtab_size = value;
                       }
                       return Entry::kNext;
                     })) {
    return false;
  }
  return ended || entries <= kMostDynamicEntries;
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

// The names at the offsets `needed` of the string table of `table_size`
// bytes at `table` (within the file), in their order. Each must end within
// the table, with a NUL, and be neither empty nor too long. The bytes a
// name may take, from its offset to kLongestName + 1 bytes on or the
// table's end, are read together with those of the names near it: one
// read for names whose bytes lie within kLargestRead of each other, which
// in a library are all of them.
bool read_names(const ByteSource& source, std::uint64_t table, std::uint64_t table_size,
                const std::vector<std::uint64_t>& needed, std::vector<std::string>* names) {
  for (const std::uint64_t at : needed) {
    if (at >= table_size) return false;
  }
  const auto end_of = [&](std::uint64_t at) {
    return at + std::min<std::uint64_t>(table_size - at, kLongestName + 1);
  };
  std::vector<std::uint64_t> starts = needed;
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // Pieces in the order of the table, each from the first name it holds.
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < starts.size();) {
    const std::uint64_t first = starts[i];
    std::size_t next = i + 1;
    while (next < starts.size() && end_of(starts[next]) - first <= kLargestRead) ++next;
    pieces.emplace_back();
    if (!pieces.back().read(source, table + first,
                            static_cast<std::size_t>(end_of(starts[next - 1]) - first))) {
      return false;
    }
    i = next;
  }
  for (const std::uint64_t at : needed) {
    const auto after = std::upper_bound(
        pieces.begin(), pieces.end(), table + at,
        [](std::uint64_t offset, const Piece& piece) { return offset < piece.offset(); });
    const std::uint64_t count = end_of(at) - at;
    if (after == pieces.begin() || !std::prev(after)->holds(table + at, count)) return false;
    const unsigned char* bytes = std::prev(after)->at(table + at);
    const unsigned char* end = std::find(bytes, bytes + count, 0);
    if (end == bytes + count || end == bytes) return false;
    names->emplace_back(bytes, end);
  }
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
  return read_names(source, table, section.strtab_size, section.needed, names);
}

bool read_target(const Piece& head, ElfTarget* target) {
  if (!head.holds(0, kIdentSize)) return false;
  const unsigned char* ident = head.at(0);
  if (std::memcmp(ident,
                  "\x7f"
                  "ELF",
                  4) != 0)
    return false;
  target->elf_class = ident[4];
  target->byte_order = ident[5];
  if (target->elf_class != kClass32 && target->elf_class != kClass64) return false;
  if (target->byte_order != kLittleEndian && target->byte_order != kBigEndian) return false;
  std::uint64_t machine = 0;
  if (!head.unsigned_at(18, 2, target->byte_order == kBigEndian, &machine)) return false;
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
  // The header, and mostly the program headers, in one read.
  Piece head;
  if (!head.read(source, 0,
                 static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), kFirstRead)))) {
    return false;
  }
  if (!read_target(head, &found.target)) return false;
  const Layout& layout = found.target.elf_class == kClass64 ? kLayout64 : kLayout32;
  if (source.size() < layout.header_size) return false;
  const bool big_endian = found.target.byte_order == kBigEndian;
  ProgramHeaders headers;
  if (!read_program_headers(source, head, big_endian, layout, &headers)) return false;
  if (headers.has_dynamic) {
    DynamicSection section;
    if (!read_dynamic_section(source, head, big_endian, layout, headers.dynamic, &section) ||
        !read_needed_names(source, headers, section, &found.needed)) {
      return false;
    }
  }
  *dependencies = std::move(found);
  return true;
}

}  // namespace velotrix
