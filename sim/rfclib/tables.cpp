#include "sim/rfclib/tables.h"

#include <algorithm>
#include <new>

#include "sim/wire/wire.h"

namespace standin {

struct Table {
  std::string name;
  unsigned row_length = 0;
  unsigned row_count = 0;
  std::string rows;
};

namespace {

// A table holds at most this many bytes, whatever row counts a partner sends.
constexpr std::size_t kMaxTableBytes = std::size_t{1} << 28;

std::vector<std::string>& faults() {
  static std::vector<std::string> list;
  return list;
}

std::vector<const Table*>& live_tables() {
  static std::vector<const Table*> list;
  return list;
}

struct Structure {
  std::string name;
  std::vector<StructureField> fields;
};

std::vector<Structure>& structures() {
  static std::vector<Structure> list;
  return list;
}

char initial_byte(wire::ValueKind kind) {
  return kind == wire::ValueKind::chars ? ' ' : '\0';
}

const wire::FieldDescription* partner_field(const wire::TableDescription& from,
                                            const std::string& name) {
  for (const wire::FieldDescription& f : from.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// One row of the partner's layout as a row of `width` bytes laid out as `to`.
void convert_row(std::string_view row, const wire::TableDescription& from,
                 const std::vector<StructureField>& to, std::size_t width, std::string& out) {
  const std::size_t start = out.size();
  out.append(width, ' ');
  char* target = out.data() + start;
  for (const StructureField& f : to) {
    if (f.offset >= width) continue;
    const std::size_t length = std::min<std::size_t>(f.length, width - f.offset);
    std::fill_n(target + f.offset, length, initial_byte(f.kind));
    const wire::FieldDescription* source = partner_field(from, f.name);
    if (source == nullptr || source->kind != f.kind) continue;
    const std::size_t n = std::min<std::size_t>(length, source->length);
    std::copy_n(row.data() + source->offset, n, target + f.offset);
  }
}

bool has_fault(std::string_view operation, std::string_view name) {
  for (const std::string& f : faults()) {
    if (f.size() == operation.size() + 1 + name.size() &&
        f.compare(0, operation.size(), operation) == 0 && f[operation.size()] == ' ' &&
        f.compare(operation.size() + 1, name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

bool has_plain_fault(std::string_view operation) {
  return std::find(faults().begin(), faults().end(), operation) != faults().end();
}

}  // namespace

void set_library_faults(std::vector<std::string> list) {
  faults() = std::move(list);
}

bool table_alive(const Table* table) {
  if (table == nullptr) return false;
  const std::vector<const Table*>& live = live_tables();
  return std::find(live.begin(), live.end(), table) != live.end();
}

unsigned table_row_length(const Table* table) {
  return table_alive(table) ? table->row_length : 0;
}

unsigned table_row_count(const Table* table) {
  return table_alive(table) ? table->row_count : 0;
}

std::string_view table_rows(const Table* table) {
  return table_alive(table) ? std::string_view(table->rows) : std::string_view();
}

bool table_append_rows(Table* table, std::string_view rows, unsigned row_length, unsigned count) {
  if (!table_alive(table) || count == 0) return table_alive(table);
  const std::size_t width = table->row_length;
  const std::size_t take = std::min<std::size_t>(width, row_length);
  if (static_cast<std::size_t>(row_length) * count > rows.size()) return false;
  if (count > (kMaxTableBytes - table->rows.size()) / width) return false;
  table->rows.reserve(table->rows.size() + width * count);
  for (unsigned i = 0; i < count; ++i) {
    const std::string_view row = rows.substr(static_cast<std::size_t>(i) * row_length, take);
    table->rows.append(row);
    table->rows.append(width - take, ' ');
  }
  table->row_count += count;
  return true;
}

Table* create_table(const char* name, unsigned row_length) {
  if (row_length == 0 || row_length > wire::kMaxRowLength) return nullptr;
  Table* table = new (std::nothrow) Table;
  if (table == nullptr) return nullptr;
  table->name = name == nullptr ? std::string() : std::string(name);
  table->row_length = row_length;
  live_tables().push_back(table);
  return table;
}

void delete_table(Table* table) {
  if (!table_alive(table)) return;
  std::vector<const Table*>& live = live_tables();
  live.erase(std::find(live.begin(), live.end(), table));
  delete table;
}

Table* it_create(const char* name, unsigned row_length) {
  const std::string_view table_name = name == nullptr ? std::string_view() : std::string_view(name);
  if (has_fault("ItCreate", table_name)) return nullptr;
  return create_table(name, row_length);
}

void* it_get_line(Table* table, unsigned row_number) {
  if (!table_alive(table) || has_fault("ItGetLine", table->name)) return nullptr;
  if (row_number < 1 || row_number > table->row_count) return nullptr;
  return table->rows.data() + static_cast<std::size_t>(row_number - 1) * table->row_length;
}

int it_delete(Table* table) {
  if (!table_alive(table) || has_fault("ItDelete", table->name)) return 1;
  delete_table(table);
  return 0;
}

int install_structure(const char* name, std::vector<StructureField> fields, TypeHandle* type) {
  if (name == nullptr || type == nullptr) return 1;
  if (has_plain_fault("RfcInstallStructure") || has_fault("RfcInstallStructure", name)) return 1;
  std::vector<Structure>& list = structures();
  auto found =
      std::find_if(list.begin(), list.end(), [name](const Structure& s) { return s.name == name; });
  if (found == list.end()) found = list.insert(list.end(), Structure{name, {}});
  found->fields = std::move(fields);
  *type = static_cast<TypeHandle>(found - list.begin() + 1);
  return 0;
}

int install_structure(const char* name, TypeHandle* type) {
  return install_structure(name, {}, type);
}

const std::vector<StructureField>* structure_fields(TypeHandle type) {
  const std::vector<Structure>& list = structures();
  if (type == 0 || type > list.size()) return nullptr;
  return &list[type - 1].fields;
}

bool table_append_converted(Table* table, std::string_view rows, unsigned count,
                            const wire::TableDescription& from,
                            const std::vector<StructureField>& to) {
  if (!table_alive(table)) return false;
  const std::size_t partner_width = from.row_length;
  if (partner_width * count > rows.size()) return false;
  std::string converted;
  for (unsigned i = 0; i < count; ++i) {
    convert_row(rows.substr(i * partner_width, partner_width), from, to, table->row_length,
                converted);
  }
  return table_append_rows(table, converted, table->row_length, count);
}

}  // namespace standin
