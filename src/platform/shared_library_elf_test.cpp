#include "platform/shared_library_elf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <elf.h>
#include <link.h>
#endif

namespace velotrix {

namespace {

using Names = std::vector<std::string>;

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

// A small ELF shared library image, written field by field in either class
// and byte order: the header, two program headers (one loaded segment over
// the whole file, the dynamic one), the dynamic section, and the string
// table last, ending at the file's end. Each field's place is kept so that
// a case can spoil it.
struct Image {
  bool is64 = true;
  bool big_endian = false;
  std::string bytes;

  std::uint64_t word() const { return is64 ? 8 : 4; }

  void put(std::uint64_t at, std::uint64_t width, std::uint64_t value) {
    if (bytes.size() < at + width) bytes.resize(at + width, '\0');
    for (std::uint64_t i = 0; i < width; ++i) {
      const std::uint64_t shift = 8 * (big_endian ? width - 1 - i : i);
      bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
  }

  // Offsets of fields the cases spoil.
  std::uint64_t phoff_at = 0, phentsize_at = 0, phnum_at = 0;
  std::uint64_t load_at = 0, dynamic_header_at = 0;
  std::uint64_t dynamic_at = 0, strtab_at = 0;
  std::uint64_t p_offset_at = 0, p_vaddr_at = 0, p_filesz_at = 0;

  std::uint64_t dynamic_entry(int i) const { return dynamic_at + i * 2 * word(); }
};

constexpr std::uint64_t kBase = 0x400000;

// Where the pieces of an image lie, beyond the plain one: bytes between the
// header and the program headers, program headers wider than the class's
// own, PT_NULL headers between the loaded segment's and the dynamic one's,
// and bytes of the string table between one name and the next.
struct Shape {
  std::uint64_t header_gap = 0;
  std::uint64_t program_header_size = 0;  // 0: the class's own
  std::uint64_t null_headers = 0;
  std::uint64_t name_gap = 0;
};

// The image of a library that needs `needed`, with `extra` dynamic entries
// (tag, value) before the string table's.
Image library_image(bool is64, bool big_endian, const Names& needed,
                    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extra = {},
                    const Shape& shape = {}) {
  Image image;
  image.is64 = is64;
  image.big_endian = big_endian;
  const std::uint64_t w = image.word();
  const std::uint64_t header_size = is64 ? 64 : 52;
  const std::uint64_t phentsize =
      shape.program_header_size != 0 ? shape.program_header_size : (is64 ? 56 : 32);
  const std::uint64_t phnum = 2 + shape.null_headers;
  image.bytes = std::string(header_size, '\0');
  image.bytes.replace(0, 4,
                      "\x7f"
                      "ELF");
  image.bytes[4] = is64 ? 2 : 1;
  image.bytes[5] = big_endian ? 2 : 1;
  image.bytes[6] = 1;
  image.put(16, 2, 3);   // ET_DYN
  image.put(18, 2, 62);  // a machine
  image.phoff_at = is64 ? 32 : 28;
  image.phentsize_at = is64 ? 54 : 42;
  image.phnum_at = is64 ? 56 : 44;
  image.p_offset_at = is64 ? 8 : 4;
  image.p_vaddr_at = is64 ? 16 : 8;
  image.p_filesz_at = is64 ? 32 : 16;
  const std::uint64_t phoff = header_size + shape.header_gap;
  image.put(image.phoff_at, w, phoff);
  image.put(image.phentsize_at, 2, phentsize);
  image.put(image.phnum_at, 2, phnum);
  image.load_at = phoff;
  image.dynamic_header_at = phoff + (phnum - 1) * phentsize;
  image.dynamic_at = phoff + phnum * phentsize;

  std::string strings(1, '\0');
  std::vector<std::uint64_t> offsets;
  for (const std::string& name : needed) {
    if (!offsets.empty()) strings += std::string(shape.name_gap, '\0');
    offsets.push_back(strings.size());
    strings += name;
    strings += '\0';
  }
  const std::uint64_t entries = needed.size() + extra.size() + 3;
  image.strtab_at = image.dynamic_at + entries * 2 * w;
  const std::uint64_t file_size = image.strtab_at + strings.size();

  image.put(image.load_at, 4, 1);  // PT_LOAD
  image.put(image.load_at + image.p_offset_at, w, 0);
  image.put(image.load_at + image.p_vaddr_at, w, kBase);
  image.put(image.load_at + image.p_filesz_at, w, file_size);
  image.put(image.dynamic_header_at, 4, 2);  // PT_DYNAMIC
  image.put(image.dynamic_header_at + image.p_offset_at, w, image.dynamic_at);
  image.put(image.dynamic_header_at + image.p_vaddr_at, w, kBase + image.dynamic_at);
  image.put(image.dynamic_header_at + image.p_filesz_at, w, entries * 2 * w);

  std::uint64_t at = image.dynamic_at;
  const auto entry = [&](std::uint64_t tag, std::uint64_t value) {
    image.put(at, w, tag);
    image.put(at + w, w, value);
    at += 2 * w;
  };
  for (const std::uint64_t offset : offsets) entry(1, offset);  // DT_NEEDED
  for (const auto& [tag, value] : extra) entry(tag, value);
  entry(5, kBase + image.strtab_at);  // DT_STRTAB
  entry(10, strings.size());          // DT_STRSZ
  entry(0, 0);                        // DT_NULL
  image.bytes.resize(image.strtab_at);
  image.bytes += strings;
  return image;
}

bool read_image(const std::string& bytes, ElfDependencies* dependencies) {
  return read_elf_dependencies(MemoryBytes(bytes), dependencies);
}

// Bytes in memory that keep the place and length of every read asked of them.
class RecordedBytes : public ByteSource {
 public:
  explicit RecordedBytes(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override {
    reads.emplace_back(offset, count);
    return bytes_.read(offset, count, out);
  }
  mutable std::vector<std::pair<std::uint64_t, std::size_t>> reads;

 private:
  MemoryBytes bytes_;
};

TEST(ReadElfDependencies, ReadsNeededNamesInOrderInEachClassAndByteOrder) {
  const Names needed = {"librfchelper.so", "libicuuc.so.50", "libc.so.6"};
  for (const bool is64 : {true, false}) {
    for (const bool big_endian : {false, true}) {
      ElfDependencies dependencies;
      ASSERT_TRUE(read_image(library_image(is64, big_endian, needed).bytes, &dependencies))
          << is64 << big_endian;
      EXPECT_EQ(dependencies.needed, needed);
      EXPECT_EQ(dependencies.target.elf_class, is64 ? 2 : 1);
      EXPECT_EQ(dependencies.target.byte_order, big_endian ? 2 : 1);
      EXPECT_EQ(dependencies.target.machine, 62);
    }
  }
}

TEST(ReadElfDependencies, ALibraryWithoutDynamicSectionOrNeededEntriesNeedsNothing) {
  Image no_needed = library_image(true, false, {});
  Image no_dynamic = library_image(true, false, {"libx.so"});
  no_dynamic.put(no_dynamic.dynamic_header_at, 4, 6);  // PT_PHDR instead
  // A dynamic section that runs to its end with no DT_NULL.
  Image unterminated = library_image(true, false, {"libx.so"});
  unterminated.put(unterminated.dynamic_header_at + unterminated.p_filesz_at, 8, 3 * 16);
  const std::pair<const Image*, Names> cases[] = {
      {&no_needed, {}}, {&no_dynamic, {}}, {&unterminated, {"libx.so"}}};
  for (const auto& [image, expected] : cases) {
    ElfDependencies dependencies;
    ASSERT_TRUE(read_image(image->bytes, &dependencies));
    EXPECT_EQ(dependencies.needed, expected);
  }
}

// Wherever its headers and names lie, a library is read in a few whole pieces, each
// within the file and none above 64 KiB, and what it needs is read right.
TEST(ReadElfDependencies, ReadsEachShapeOfLibraryInAFewWholeReads) {
  struct Case {
    const char* name;
    bool is64;
    bool big_endian;
    Shape shape;
    std::size_t most_reads;
  };
  const Case cases[] = {
      // The first KiB holds the header, the program headers and the dynamic
      // section; the names are one more read.
      {"all in the first KiB", true, false, {}, 2},
      {"all in the first KiB, 32 bits, big endian", false, true, {}, 2},
      // The program headers, then the dynamic section, lie beyond it.
      {"program headers beyond the first KiB", true, false, {.header_gap = 4000}, 4},
      {"program headers beyond the first KiB, 32 bits, big endian",
       false,
       true,
       {.header_gap = 4000},
       4},
      // 1302 program headers of 56 bytes, the dynamic one last: two reads.
      {"program headers of more than 64 KiB", true, false, {.null_headers = 1300}, 5},
      // Entries of 65535 bytes: one of them a read.
      {"program headers as wide as can be", true, false, {.program_header_size = 0xffff}, 5},
      {"names near each other", true, false, {.name_gap = 3000}, 2},
      // Each name far from the next: a read for each.
      {"names far apart", true, false, {.name_gap = 70000}, 4},
      {"names far apart, 32 bits, big endian", false, true, {.name_gap = 70000}, 4},
  };
  const Names needed = {"liba.so", "libb.so.1", "libc.so.6"};
  for (const Case& c : cases) {
    const Image image = library_image(c.is64, c.big_endian, needed, {}, c.shape);
    const RecordedBytes source(image.bytes);
    ElfDependencies dependencies;
    ASSERT_TRUE(read_elf_dependencies(source, &dependencies)) << c.name;
    EXPECT_EQ(dependencies.needed, needed) << c.name;
    EXPECT_EQ(dependencies.target.elf_class, c.is64 ? 2 : 1) << c.name;
    EXPECT_LE(source.reads.size(), c.most_reads) << c.name;
    for (const auto& [offset, count] : source.reads) {
      EXPECT_LE(count, 64u * 1024) << c.name << " at " << offset;
      EXPECT_LE(offset + count, image.bytes.size()) << c.name << " at " << offset;
    }
  }
}

// A dynamic section whose size claims more entries than any library has is
// read up to its DT_NULL if that comes within the first 4096 entries, and
// refused if it does not, though all it needs came before.
TEST(ReadElfDependencies, ReadsALongDynamicSectionOnlyUpToAnEarlyEnd) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> debug(5000, {21, 0});
  for (const bool ends_early : {true, false}) {
    Image image = library_image(true, false, {"liba.so"}, debug);
    const std::uint64_t strings = image.bytes.size() - image.strtab_at;
    image.put(image.dynamic_entry(1), 8, 5);  // DT_STRTAB
    image.put(image.dynamic_entry(1) + 8, 8, kBase + image.strtab_at);
    image.put(image.dynamic_entry(2), 8, 10);  // DT_STRSZ
    image.put(image.dynamic_entry(2) + 8, 8, strings);
    if (ends_early) image.put(image.dynamic_entry(3), 8, 0);  // DT_NULL
    const RecordedBytes source(image.bytes);
    ElfDependencies dependencies;
    EXPECT_EQ(read_elf_dependencies(source, &dependencies), ends_early);
    if (ends_early) {
      EXPECT_EQ(dependencies.needed, Names{"liba.so"});
    }
    for (const auto& read : source.reads) {
      EXPECT_LE(read.second, 64u * 1024);
    }
  }
}

TEST(ReadElfDependencies, EveryTruncationOfTheFileIsRefused) {
  for (const bool is64 : {true, false}) {
    for (const bool big_endian : {false, true}) {
      const std::string bytes = library_image(is64, big_endian, {"liba.so", "libb.so"}).bytes;
      for (std::size_t size = 0; size < bytes.size(); ++size) {
        ElfDependencies dependencies;
        EXPECT_FALSE(read_image(bytes.substr(0, size), &dependencies))
            << is64 << big_endian << " " << size;
      }
    }
  }
}

// The bytes of a file that shrank after its size was taken: reads beyond
// its new end fail.
class ShrunkBytes : public ByteSource {
 public:
  ShrunkBytes(std::string_view bytes, std::size_t left)
      : size_(bytes.size()), left_(bytes.substr(0, left)) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override {
    return left_.read(offset, count, out);
  }

 private:
  std::uint64_t size_;
  MemoryBytes left_;
};

// The file cut short in each place that lies beyond the first read (the
// program headers, the dynamic section, each name), and the file that
// shrank there while it was read: refused either way.
TEST(ReadElfDependencies, AFileCutShortBeyondItsFirstKiBIsRefused) {
  struct Case {
    const char* name;
    Shape shape;
  };
  const Case cases[] = {
      {"program headers beyond the first KiB", {.header_gap = 4000}},
      {"program headers of more than 64 KiB", {.null_headers = 1300}},
      {"names far apart", {.name_gap = 70000}},
  };
  for (const Case& c : cases) {
    const Image image = library_image(true, false, {"liba.so", "libb.so"}, {}, c.shape);
    const std::uint64_t second_name = image.strtab_at + 1 + 8 + c.shape.name_gap;
    const std::uint64_t cuts[] = {
        1024,
        image.load_at + 1,
        image.load_at + 56 + 7,
        image.load_at + 65520 + 1,
        image.dynamic_at - 1,
        image.dynamic_at + 8,
        image.strtab_at - 1,
        image.strtab_at + 1,
        second_name,
        second_name + 3,
        image.bytes.size() - 1,
    };
    for (const std::uint64_t size : cuts) {
      if (size >= image.bytes.size()) continue;
      ElfDependencies dependencies;
      EXPECT_FALSE(read_image(image.bytes.substr(0, size), &dependencies))
          << c.name << " cut at " << size;
      EXPECT_FALSE(read_elf_dependencies(ShrunkBytes(image.bytes, size), &dependencies))
          << c.name << " shrunk to " << size;
    }
  }
}

// A spoiled copy of the 64-bit image: `spoil` changes fields, or bytes.
struct Spoiled {
  const char* name;
  std::function<void(Image*)> spoil;
};

TEST(ReadElfDependencies, RefusesMalformedHeadersOffsetsAndCounts) {
  const Spoiled cases[] = {
      {"no magic", [](Image* i) { i->bytes[1] = 'e'; }},
      {"unknown class", [](Image* i) { i->bytes[4] = 3; }},
      {"unknown byte order", [](Image* i) { i->bytes[5] = 0; }},
      {"no program headers", [](Image* i) { i->put(i->phnum_at, 2, 0); }},
      {"escaped program header count", [](Image* i) { i->put(i->phnum_at, 2, 0xffff); }},
      {"huge program header count", [](Image* i) { i->put(i->phnum_at, 2, 0xfffe); }},
      {"program header entries too small", [](Image* i) { i->put(i->phentsize_at, 2, 8); }},
      {"program headers beyond the file", [](Image* i) { i->put(i->phoff_at, 8, 1 << 20); }},
      {"program header offset that wraps", [](Image* i) { i->put(i->phoff_at, 8, kHuge - 8); }},
      {"dynamic section beyond the file",
       [](Image* i) { i->put(i->dynamic_header_at + i->p_offset_at, 8, 1 << 20); }},
      {"dynamic offset that wraps",
       [](Image* i) { i->put(i->dynamic_header_at + i->p_offset_at, 8, kHuge - 15); }},
      {"dynamic size beyond the file",
       [](Image* i) { i->put(i->dynamic_header_at + i->p_filesz_at, 8, kHuge); }},
      {"string table outside every loaded segment",
       [](Image* i) { i->put(i->dynamic_entry(2) + 8, 8, 0x10); }},
      {"string table address that wraps",
       [](Image* i) { i->put(i->dynamic_entry(2) + 8, 8, kHuge); }},
      {"string table size beyond its segment",
       [](Image* i) { i->put(i->dynamic_entry(3) + 8, 8, 1 << 20); }},
      {"string table size that wraps", [](Image* i) { i->put(i->dynamic_entry(3) + 8, 8, kHuge); }},
      {"loaded segment beyond the file",
       [](Image* i) { i->put(i->load_at + i->p_offset_at, 8, 1 << 20); }},
      {"loaded segment offset that wraps",
       [](Image* i) { i->put(i->load_at + i->p_offset_at, 8, kHuge - 0x10); }},
      {"name offset outside the table", [](Image* i) { i->put(i->dynamic_entry(0) + 8, 8, 999); }},
      {"name offset that wraps", [](Image* i) { i->put(i->dynamic_entry(1) + 8, 8, kHuge); }},
      {"empty name", [](Image* i) { i->put(i->dynamic_entry(0) + 8, 8, 0); }},
      {"name without its end in the table", [](Image* i) { i->bytes.back() = 'x'; }},
      {"needed names and no string table", [](Image* i) { i->put(i->dynamic_entry(2), 8, 3); }},
      {"a 32-bit class in a 64-bit file", [](Image* i) { i->bytes[4] = 1; }},
      {"the other byte order", [](Image* i) { i->bytes[5] = 2; }},
      {"garbage after the identification",
       [](Image* i) { i->bytes.replace(16, 48, std::string(48, '\xff')); }},
      {"garbage in the string table",
       [](Image* i) {
         i->bytes.replace(i->strtab_at, std::string::npos,
                          std::string(i->bytes.size() - i->strtab_at, '\xff'));
       }},
      {"program header entries wider than the file",
       [](Image* i) { i->put(i->phentsize_at, 2, 0xffff); }},
  };
  for (const Spoiled& c : cases) {
    Image image = library_image(true, false, {"liba.so", "libb.so"});
    c.spoil(&image);
    ElfDependencies dependencies;
    EXPECT_FALSE(read_image(image.bytes, &dependencies)) << c.name;
  }
}

TEST(ReadElfDependencies, RefusesMoreEntriesThanAnyLibraryHas) {
  // DT_DEBUG entries by the thousand, and needed names by the thousand.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> debug(5000, {21, 0});
  const Names many(1100, "libx.so");
  ElfDependencies dependencies;
  EXPECT_FALSE(read_image(library_image(true, false, {"liba.so"}, debug).bytes, &dependencies));
  EXPECT_FALSE(read_image(library_image(true, false, many).bytes, &dependencies));
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> some(500, {21, 0});
  ASSERT_TRUE(read_image(library_image(true, false, {"liba.so"}, some).bytes, &dependencies));
  EXPECT_EQ(dependencies.needed, Names{"liba.so"});
}

TEST(ReadElfDependencies, RefusesANameLongerThanAPath) {
  ElfDependencies dependencies;
  EXPECT_FALSE(
      read_image(library_image(true, false, {std::string(5000, 'a')}).bytes, &dependencies));
  ASSERT_TRUE(
      read_image(library_image(true, false, {std::string(4000, 'a')}).bytes, &dependencies));
  EXPECT_EQ(dependencies.needed, Names{std::string(4000, 'a')});
}

#if !defined(_WIN32)
// The needed names of this test program as the loader has them in memory.
int collect_needed(dl_phdr_info* info, std::size_t, void* data) {
  auto* names = static_cast<Names*>(data);
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') return 0;  // not the program
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto* dynamic =
        reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
      if (d->d_tag != DT_STRTAB) continue;
      // The loader relocates the entry in place where the section is writable.
      ElfW(Addr) address = d->d_un.d_ptr;
      if (address < info->dlpi_addr) address += info->dlpi_addr;
      strings = reinterpret_cast<const char*>(address);
    }
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL && strings != nullptr; ++d) {
      if (d->d_tag == DT_NEEDED) names->push_back(strings + d->d_un.d_val);
    }
  }
  return 1;
}

TEST(ReadElfDependencies, ReadsARealProgramAsTheLoaderDid) {
  Names loaded;
  dl_iterate_phdr(collect_needed, &loaded);
  ASSERT_FALSE(loaded.empty());
  std::ifstream file("/proc/self/exe", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ElfDependencies dependencies;
  ASSERT_TRUE(read_image(bytes, &dependencies));
  EXPECT_EQ(dependencies.needed, loaded);
}
#endif

}  // namespace

}  // namespace velotrix
