#include "sim/rfclib/nw_data.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "sim/rfclib/cp1252.h"

namespace standin {

namespace {

constexpr std::size_t kRowsPerBlock = 32;

// The memory of live containers, by where it starts: a function, the
// tables of a function, a block of row handles. A handle is live when it
// lies in one of them at a container's place, so that no row needs an entry
// of its own and no handle is followed before it is known to be ours.
struct LiveBlock {
  std::uintptr_t start = 0;
  std::size_t size = 0;
  std::size_t stride = 0;  // the size of each container in it
};

// The live blocks in the order of their addresses (few at a time: a
// vector, with no allocation of its own for each), and the one a handle
// was last found in: the operations on one container tend to come one
// after the other.
struct Live {
  std::vector<LiveBlock> blocks;
  std::size_t last = 0;  // blocks.size(): none
};

Live the_live;

// The type descriptions of the interfaces that exist.
std::unordered_set<const nw::TypeDesc*>& type_descs() {
  static std::unordered_set<const nw::TypeDesc*> all;
  return all;
}

std::uintptr_t address_of(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// The first block that starts after `at`.
std::vector<LiveBlock>::iterator after(std::uintptr_t at) {
  return std::upper_bound(the_live.blocks.begin(), the_live.blocks.end(), at,
                          [](std::uintptr_t a, const LiveBlock& b) { return a < b.start; });
}

void register_block(const void* start, std::size_t size, std::size_t stride) {
  if (size == 0) return;
  const std::uintptr_t at = address_of(start);
  the_live.blocks.insert(after(at), LiveBlock{at, size, stride});
  the_live.last = the_live.blocks.size();
}

void unregister_block(const void* start) {
  const std::uintptr_t at = address_of(start);
  auto block = after(at);
  if (block == the_live.blocks.begin() || (--block)->start != at) return;
  the_live.blocks.erase(block);
  the_live.last = the_live.blocks.size();
}

bool at_a_place_in(const LiveBlock& block, std::uintptr_t at) {
  if (at < block.start) return false;
  const std::uintptr_t offset = at - block.start;
  return offset < block.size && offset % block.stride == 0;
}

// A container at its place in a live block; not yet followed.
inline bool in_live_block(const nw::Data* data) {
  const std::uintptr_t at = address_of(data);
  auto& blocks = the_live.blocks;
  if (the_live.last < blocks.size() && at_a_place_in(blocks[the_live.last], at)) return true;
  auto block = after(at);
  if (block == blocks.begin() || !at_a_place_in(*(block - 1), at)) return false;
  the_live.last = static_cast<std::size_t>(block - 1 - blocks.begin());
  return true;
}

// A container that is live (see nw_live()).
inline nw::Data* live_container(nw::Data* data) {
  if (data == nullptr || !in_live_block(data)) return nullptr;
  if (data->kind == nw::Data::Kind::row) {
    const NwRow* row = static_cast<const NwRow*>(data);
    if (row->index >= row->table->count) return nullptr;
  }
  return data;
}

// A hash of a name's length and three of its characters, at its start,
// middle and end: a name costs no pass of its own, and the slots' probing
// tells names apart that share it.
std::uint32_t name_hash(std::size_t length, char16_t first, char16_t middle, char16_t last) {
  std::uint32_t h = static_cast<std::uint32_t>(length) * 0x9E3779B1u;
  h = (h ^ first) * 16777619u;
  h = (h ^ middle) * 16777619u;
  return (h ^ last) * 16777619u;
}

std::uint32_t name_hash(std::u16string_view name) {
  if (name.empty()) return name_hash(0, 0, 0, 0);
  return name_hash(name.size(), name.front(), name[name.size() / 2], name.back());
}

std::vector<std::uint32_t> hash_slots(const std::vector<NwField>& fields) {
  std::size_t n = 4;
  while (n < 2 * fields.size()) n *= 2;
  std::vector<std::uint32_t> slots(n, 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::size_t slot = name_hash(fields[i].wide_name) & (n - 1);
    while (slots[slot] != 0) slot = (slot + 1) & (n - 1);
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  return slots;
}

NwFailure failure(nw::Rc code, std::string message) {
  return NwFailure{code, nw::kExternalRuntimeFailure, std::string(), std::move(message)};
}

NwFailure wrong_kind(const NwField& f) {
  return failure(nw::kConversionFailure, "field " + f.name + " does not hold a value of this type");
}

std::string_view trailing_blanks_removed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::size_t trailing_blanks_removed(std::u16string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return n;
}

char initial_byte(wire::ValueKind kind) {
  return kind == wire::ValueKind::chars ? ' ' : '\0';
}

NwLayout row_layout(const wire::TableDescription& table) {
  std::vector<NwField> fields;
  fields.reserve(table.fields.size());
  for (const wire::FieldDescription& f : table.fields) {
    fields.push_back({f.name, f.kind, f.length, f.offset});
  }
  return make_layout(std::move(fields), table.row_length);
}

NwRecord row_record(NwTable& table, std::size_t index) {
  return {table.row, table.bytes.data() + index * table.width()};
}

// Row handles go with the rows they stand for.
void drop_row_handles(NwTable& table) {
  table.handles.clear();
}

}  // namespace

// A block of row handles, live while it exists.
struct NwRowBlock {
  NwRowBlock(NwTable& table, std::size_t first) {
    for (std::size_t i = 0; i < kRowsPerBlock; ++i) {
      rows[i].table = &table;
      rows[i].index = first + i;
    }
    register_block(&rows[0], sizeof rows, sizeof(NwRow));
  }
  ~NwRowBlock() { unregister_block(&rows[0]); }
  NwRowBlock(const NwRowBlock&) = delete;
  NwRowBlock& operator=(const NwRowBlock&) = delete;

  NwRow rows[kRowsPerBlock];
};

const NwField* NwLayout::find(std::u16string_view name) const {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  // Fields of one name are probed in their order: the first one is found.
  for (std::size_t slot = name_hash(name) & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
    const NwField& f = fields[slots[slot] - 1];
    if (f.wide_name.size() == name.size() &&
        std::memcmp(f.wide_name.data(), name.data(), name.size() * sizeof(char16_t)) == 0) {
      return &f;
    }
  }
  return nullptr;
}

const NwField* NwLayout::find(std::string_view name) const {
  for (const NwField& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

NwField::NwField(std::string n, wire::ValueKind k, std::uint32_t l, std::uint32_t o)
    : name(std::move(n)), kind(k), length(l), offset(o), wide_name(utf16_of_cp1252(name)) {}

NwLayout make_layout(std::vector<NwField> fields, std::uint32_t size) {
  std::vector<std::uint32_t> slots = hash_slots(fields);
  NwLayout layout{std::move(fields), std::string(size, '\0'), std::move(slots)};
  for (const NwField& f : layout.fields) {
    std::fill_n(layout.initial.begin() + f.offset, f.length, initial_byte(f.kind));
  }
  return layout;
}

namespace {

// Appends `line`, its value wrapped at blanks onto continuation lines when
// the line is longer than kNwLineWidth.
void append_wrapped(std::string& out, std::string_view line) {
  constexpr std::size_t kValueWidth = kNwLineWidth - kNwLabelWidth;
  if (line.size() <= kNwLineWidth) {
    out.append(line);
    return;
  }
  out.append(line.substr(0, kNwLabelWidth));
  std::string_view rest = line.substr(kNwLabelWidth);
  for (;;) {
    if (rest.size() <= kValueWidth) {
      out.append(rest);
      return;
    }
    std::size_t cut = rest.rfind(' ', kValueWidth);
    if (cut == std::string_view::npos || cut == 0) cut = rest.find(' ', kValueWidth + 1);
    if (cut == std::string_view::npos) {
      out.append(rest);  // one word too long for a line: it stays whole
      return;
    }
    std::string_view piece = rest.substr(0, cut);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    out.append(piece);
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) return;
    out += '\n';
    out.append(kNwLabelWidth, ' ');
  }
}

}  // namespace

std::string nw_message_text(std::string_view message) {
  if (message.find('\n') == std::string_view::npos) return std::string(message);
  std::vector<std::string_view> lines;
  for (std::string_view rest = message;;) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::size_t first = 0;
  std::size_t last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  std::string text;
  for (std::size_t i = first; i < last; ++i) {
    text += '\n';
    append_wrapped(text, lines[i]);
  }
  return text;
}

NwFailure unknown_field(std::string_view name) {
  return failure(nw::kInvalidParameter, "field '" + std::string(name) + "' not found");
}

// Characters that are a whole number between blanks, or only blanks (0).
bool number_of_chars(std::string_view text, std::int32_t& number) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = trailing_blanks_removed(text);
  number = 0;
  if (text.empty()) return true;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// Digits into an integer field, as SAP documents RfcSetChars for one.
NwFailure set_int_of_chars(NwRecord record, const NwField& f, std::u16string_view value) {
  std::string text;
  std::int32_t number = 0;
  if (!cp1252_of_utf16(value, text) || !number_of_chars(text, number)) {
    return failure(nw::kConversionFailure, "value of " + f.name + " is no whole number");
  }
  std::memcpy(record.bytes + f.offset, &number, 4);
  return nw_ok();
}

int hex_digit(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  return -1;
}

// Hexadecimal digits into a raw field, as SAP documents RfcSetChars for
// one: two digits a byte, the rest of the field zero.
NwFailure set_bytes_of_hex(NwRecord record, const NwField& f, std::u16string_view value) {
  if (value.size() % 2 != 0) {
    return failure(nw::kConversionFailure, "value of " + f.name + " is no hexadecimal bytes");
  }
  if (value.size() / 2 > f.length) {
    return failure(nw::kBufferTooSmall, "value too long for field " + f.name);
  }
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); i += 2) {
    const int high = hex_digit(value[i]);
    const int low = hex_digit(value[i + 1]);
    if (high < 0 || low < 0) {
      return failure(nw::kConversionFailure, "value of " + f.name + " is no hexadecimal bytes");
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  char* target = record.bytes + f.offset;
  std::memcpy(target, bytes.data(), bytes.size());
  std::memset(target + bytes.size(), 0, f.length - bytes.size());
  return nw_ok();
}

NwFailure set_chars(NwRecord record, const NwField& f, std::u16string_view value) {
  if (f.kind == wire::ValueKind::integer) return set_int_of_chars(record, f, value);
  if (f.kind == wire::ValueKind::bytes) return set_bytes_of_hex(record, f, value);
  char byte = 0;
  for (const char16_t unit : value) {
    if (!cp1252_byte_of(unit, byte)) {
      return failure(nw::kConversionFailure,
                     "value of " + f.name + " has a character outside Windows-1252");
    }
  }
  if (trailing_blanks_removed(value) > f.length) {
    return failure(nw::kBufferTooSmall, "value too long for field " + f.name);
  }
  char* target = record.bytes + f.offset;
  const std::size_t n = std::min<std::size_t>(value.size(), f.length);
  for (std::size_t i = 0; i < n; ++i) cp1252_byte_of(value[i], target[i]);
  std::memset(target + n, ' ', f.length - n);
  return nw_ok();
}

// Fills the buffer with `units` and blanks after them.
NwFailure fill_chars(std::u16string_view units, const NwField& f, char16_t* buffer,
                     unsigned length) {
  if (length < units.size()) {
    return failure(nw::kBufferTooSmall, "buffer too small for field " + f.name);
  }
  if (length > 0 && buffer == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  std::copy(units.begin(), units.end(), buffer);
  std::fill(buffer + units.size(), buffer + length, u' ');
  return nw_ok();
}

NwFailure get_chars(NwRecord record, const NwField& f, char16_t* buffer, unsigned length) {
  if (f.kind == wire::ValueKind::integer) {
    std::int32_t n = 0;
    std::memcpy(&n, record.bytes + f.offset, 4);
    const std::string digits = std::to_string(n);
    return fill_chars(std::u16string(digits.begin(), digits.end()), f, buffer, length);
  }
  if (f.kind != wire::ValueKind::chars) return wrong_kind(f);
  if (length < f.length) {
    return failure(nw::kBufferTooSmall, "buffer too small for field " + f.name);
  }
  if (buffer == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  // One code unit per byte, written straight into the caller's buffer.
  const char* value = record.bytes + f.offset;
  for (std::size_t i = 0; i < f.length; ++i) buffer[i] = utf16_unit_of_cp1252(value[i]);
  std::fill(buffer + f.length, buffer + length, u' ');
  return nw_ok();
}

NwFailure set_bytes(NwRecord record, const NwField& f, const unsigned char* value,
                    unsigned length) {
  if (f.kind != wire::ValueKind::bytes) return wrong_kind(f);
  if (length > f.length) return failure(nw::kBufferTooSmall, "value too long for field " + f.name);
  if (length > 0 && value == nullptr) return failure(nw::kInvalidParameter, "no value given");
  char* target = record.bytes + f.offset;
  if (length > 0) std::memcpy(target, value, length);
  std::memset(target + length, 0, f.length - length);
  return nw_ok();
}

NwFailure get_bytes(NwRecord record, const NwField& f, unsigned char* buffer, unsigned length) {
  if (f.kind != wire::ValueKind::bytes) return wrong_kind(f);
  if (length < f.length) {
    return failure(nw::kBufferTooSmall, "buffer too small for field " + f.name);
  }
  if (buffer == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  std::memcpy(buffer, record.bytes + f.offset, f.length);
  std::memset(buffer + f.length, 0, length - f.length);
  return nw_ok();
}

NwFailure set_int(NwRecord record, const NwField& f, std::int32_t value) {
  if (f.kind != wire::ValueKind::integer) return wrong_kind(f);
  std::memcpy(record.bytes + f.offset, &value, 4);
  return nw_ok();
}

NwFailure get_int(NwRecord record, const NwField& f, std::int32_t* value) {
  if (f.kind == wire::ValueKind::bytes) return wrong_kind(f);
  if (value == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  if (f.kind == wire::ValueKind::chars) {
    std::int32_t number = 0;
    if (!number_of_chars(std::string_view(record.bytes + f.offset, f.length), number)) {
      return failure(nw::kConversionFailure, "field " + f.name + " holds no whole number");
    }
    *value = number;
    return nw_ok();
  }
  std::memcpy(value, record.bytes + f.offset, 4);
  return nw_ok();
}

std::shared_ptr<const NwInterface> make_interface(
    std::shared_ptr<const wire::FunctionDescription> description) {
  auto shape = std::make_shared<NwInterface>();
  std::vector<NwField> fields;
  fields.reserve(description->parameters.size());
  std::uint32_t size = 0;
  for (const wire::ParameterDescription& p : description->parameters) {
    fields.push_back({p.name, p.kind, p.length, size});
    size += p.length;
  }
  shape->parameters = make_layout(std::move(fields), size);
  shape->rows.reserve(description->tables.size());
  for (const wire::TableDescription& t : description->tables) {
    shape->rows.push_back(row_layout(t));
  }
  for (std::size_t t = 0; t < shape->rows.size(); ++t) {
    auto type = std::make_unique<nw::TypeDesc>();
    type->name = description->tables[t].name;
    type->layout = &shape->rows[t];
    type_descs().insert(type.get());
    shape->row_types.push_back(std::move(type));
  }
  shape->description = std::move(description);
  return shape;
}

NwInterface::~NwInterface() {
  for (const auto& type : row_types) type_descs().erase(type.get());
}

bool type_desc_alive(const nw::TypeDesc* type) {
  return type != nullptr && type_descs().count(type) > 0;
}

NwTable::NwTable(const wire::TableDescription& d, const NwLayout& r, const nw::TypeDesc* t)
    : nw::Data(Kind::table), description(&d), row(&r), row_type(t) {}
NwTable::NwTable(NwTable&&) noexcept = default;
NwTable::~NwTable() = default;

NwFunction::NwFunction(std::shared_ptr<const NwInterface> i)
    : nw::Data(Kind::function), shape(std::move(i)), bytes(shape->parameters.initial) {
  const auto& described = shape->description->tables;
  tables.reserve(described.size());
  for (std::size_t t = 0; t < described.size(); ++t) {
    tables.emplace_back(described[t], shape->rows[t], shape->row_types[t].get());
  }
}

nw::Data* nw_live(nw::Data* data) {
  return live_container(data);
}

NwFunction* live_function(nw::Data* data) {
  nw::Data* live = live_container(data);
  if (live == nullptr || live->kind != nw::Data::Kind::function) return nullptr;
  return static_cast<NwFunction*>(live);
}

NwTable* live_table(nw::Data* data) {
  nw::Data* live = live_container(data);
  if (live == nullptr || live->kind != nw::Data::Kind::table) return nullptr;
  return static_cast<NwTable*>(live);
}

NwFunction* create_function(std::shared_ptr<const NwInterface> shape) {
  auto* function = new NwFunction(std::move(shape));
  register_block(static_cast<nw::Data*>(function), sizeof(NwFunction), sizeof(NwFunction));
  if (!function->tables.empty()) {
    register_block(static_cast<nw::Data*>(function->tables.data()),
                   function->tables.size() * sizeof(NwTable), sizeof(NwTable));
  }
  return function;
}

void destroy_function(NwFunction* function) {
  for (NwTable& t : function->tables) drop_row_handles(t);
  if (!function->tables.empty()) unregister_block(static_cast<nw::Data*>(function->tables.data()));
  unregister_block(static_cast<nw::Data*>(function));
  delete function;
}

void append_row(NwTable& table) {
  table.bytes.append(table.row->initial);
  ++table.count;
  table.current = table.count - 1;
}

void replace_rows(NwTable& table, std::string_view rows, std::size_t count) {
  drop_row_handles(table);
  const std::size_t width = table.width();
  const std::size_t whole = width == 0 ? 0 : std::min(count, rows.size() / width);
  table.bytes.assign(rows.substr(0, whole * width));
  table.count = whole;
  table.current = 0;
}

NwRow* row_handle(NwTable& table, std::size_t index) {
  const std::size_t block = index / kRowsPerBlock;
  while (table.handles.size() <= block) {
    table.handles.push_back(
        std::make_unique<NwRowBlock>(table, table.handles.size() * kRowsPerBlock));
  }
  return &table.handles[block]->rows[index % kRowsPerBlock];
}

bool record_of(nw::Data* data, NwRecord& record, NwFailure& result) {
  nw::Data* live = live_container(data);
  if (live == nullptr) {
    result = NwFailure{nw::kInvalidHandle, nw::kExternalRuntimeFailure, std::string(),
                       "invalid data container handle"};
    return false;
  }
  switch (live->kind) {
    case nw::Data::Kind::function:
      record = static_cast<NwFunction*>(live)->record();
      return true;
    case nw::Data::Kind::row: {
      NwRow* row = static_cast<NwRow*>(live);
      record = row_record(*row->table, row->index);
      return true;
    }
    case nw::Data::Kind::table:
      break;
  }
  NwTable& table = *static_cast<NwTable*>(live);
  if (table.current >= table.count) {
    result = failure(nw::kTableMoveEof, "table " + table.description->name + " has no current row");
    return false;
  }
  record = row_record(table, table.current);
  return true;
}

NwTable* table_of(NwFunction& function, std::u16string_view name) {
  for (NwTable& t : function.tables) {
    if (utf16_equals_cp1252(name, t.description->name)) return &t;
  }
  return nullptr;
}

}  // namespace standin
