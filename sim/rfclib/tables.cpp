#include "sim/rfclib/tables.h"

#include <algorithm>
#include <new>

#include "sim/rfclib/standin.h"
#include "sim/wire/wire.h"

struct velotrix::RfcTableData {
  std::string name;
  unsigned row_length = 0;
  unsigned row_count = 0;
  std::string rows;
};

namespace standin {

namespace {

// A table holds at most this many bytes, whatever row counts a partner sends.
constexpr std::size_t kMaxTableBytes = std::size_t{1} << 28;

std::vector<std::string>& faults() {
  static std::vector<std::string> list;
  return list;
}

std::vector<ItHandle>& live_tables() {
  static std::vector<ItHandle> list;
  return list;
}

std::vector<std::string>& structures() {
  static std::vector<std::string> names;
  return names;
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

bool table_alive(ItHandle table) {
  if (table == nullptr) return false;
  const std::vector<ItHandle>& live = live_tables();
  return std::find(live.begin(), live.end(), table) != live.end();
}

unsigned table_row_length(ItHandle table) {
  return table_alive(table) ? table->row_length : 0;
}

unsigned table_row_count(ItHandle table) {
  return table_alive(table) ? table->row_count : 0;
}

std::string_view table_rows(ItHandle table) {
  return table_alive(table) ? std::string_view(table->rows) : std::string_view();
}

bool table_append_rows(ItHandle table, std::string_view rows, unsigned row_length, unsigned count) {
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

ItHandle create_table(const char* name, unsigned row_length) {
  if (row_length == 0 || row_length > wire::kMaxRowLength) return nullptr;
  RfcTableData* table = new (std::nothrow) RfcTableData;
  if (table == nullptr) return nullptr;
  table->name = name == nullptr ? std::string() : std::string(name);
  table->row_length = row_length;
  live_tables().push_back(table);
  return table;
}

void delete_table(ItHandle table) {
  if (!table_alive(table)) return;
  std::vector<ItHandle>& live = live_tables();
  live.erase(std::find(live.begin(), live.end(), table));
  delete table;
}

ItHandle ItCreate(const char* name, unsigned row_length, unsigned, unsigned) {
  const std::string_view table_name = name == nullptr ? std::string_view() : std::string_view(name);
  if (has_fault("ItCreate", table_name)) return nullptr;
  return create_table(name, row_length);
}

unsigned ItFill(ItHandle table) {
  return table_row_count(table);
}

void* ItGetLine(ItHandle table, unsigned row_number) {
  if (!table_alive(table) || has_fault("ItGetLine", table->name)) return nullptr;
  if (row_number < 1 || row_number > table->row_count) return nullptr;
  return table->rows.data() + static_cast<std::size_t>(row_number - 1) * table->row_length;
}

int ItDelete(ItHandle table) {
  if (!table_alive(table) || has_fault("ItDelete", table->name)) return 1;
  delete_table(table);
  return 0;
}

int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                        unsigned element_count, RfcTypeHandle* type_handle) {
  if (name == nullptr || type_handle == nullptr) return 1;
  if (element_count > 0 && elements == nullptr) return 1;
  if (has_plain_fault("RfcInstallStructure") || has_fault("RfcInstallStructure", name)) return 1;
  std::vector<std::string>& names = structures();
  auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) found = names.insert(names.end(), name);
  *type_handle = static_cast<RfcTypeHandle>(found - names.begin() + 1);
  return 0;
}

}  // namespace standin
