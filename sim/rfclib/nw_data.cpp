#include "sim/rfclib/nw_data.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "sim/rfclib/cp1252.h"

namespace standin {

namespace {

std::unordered_set<const nw::Data*>& live() {
  static std::unordered_set<const nw::Data*> set;
  return set;
}

std::string text_of(std::string_view name) {
  return std::string(name);
}

NwFailure failure(nw::Rc code, std::string message) {
  return NwFailure{code, nw::kExternalRuntimeFailure, std::string(), std::move(message)};
}

// The field `name` of the kind wanted; the failure otherwise.
const NwField* field_of(const NwRecord& record, std::string_view name, wire::ValueKind kind,
                        NwFailure& result) {
  const NwField* f = record.find(name);
  if (f == nullptr) {
    result = unknown_field(name);
    return nullptr;
  }
  if (f->kind != kind) {
    result = failure(nw::kConversionFailure,
                     "field " + text_of(name) + " does not hold a value of this type");
    return nullptr;
  }
  return f;
}

std::string_view trailing_blanks_removed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

char initial_byte(wire::ValueKind kind) {
  return kind == wire::ValueKind::chars ? ' ' : '\0';
}

void register_tree(const nw::Data* data) {
  live().insert(data);
  for (const auto& t : data->tables) register_tree(t.get());
  for (const auto& r : data->rows) register_tree(r.get());
}

void unregister_tree(const nw::Data* data) {
  live().erase(data);
  for (const auto& t : data->tables) unregister_tree(t.get());
  for (const auto& r : data->rows) unregister_tree(r.get());
}

NwLayout row_layout(const wire::TableDescription& table) {
  auto fields = std::make_shared<std::vector<NwField>>();
  fields->reserve(table.fields.size());
  for (const wire::FieldDescription& f : table.fields) {
    fields->push_back({f.name, f.kind, f.length, f.offset});
  }
  return fields;
}

}  // namespace

const NwField* NwRecord::find(std::string_view name) const {
  for (const NwField& f : *fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

NwRecord make_record(NwLayout fields, std::uint32_t size) {
  NwRecord r{std::move(fields), std::string(size, '\0')};
  for (const NwField& f : *r.fields) {
    std::fill_n(r.bytes.begin() + f.offset, f.length, initial_byte(f.kind));
  }
  return r;
}

NwFailure unknown_field(std::string_view name) {
  return NwFailure{nw::kInvalidParameter, nw::kExternalRuntimeFailure, std::string(),
                   "field " + text_of(name) + " not found"};
}

NwFailure set_chars(NwRecord& record, std::string_view name, std::u16string_view value) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::chars, result);
  if (f == nullptr) return result;
  std::string bytes;
  if (!cp1252_of_utf16(value, bytes)) {
    return failure(nw::kConversionFailure,
                   "value of " + text_of(name) + " has a character outside Windows-1252");
  }
  if (trailing_blanks_removed(bytes).size() > f->length) {
    return failure(nw::kBufferTooSmall, "value too long for field " + text_of(name));
  }
  bytes.resize(f->length, ' ');
  record.bytes.replace(f->offset, f->length, bytes);
  return nw_ok();
}

NwFailure get_chars(const NwRecord& record, std::string_view name, char16_t* buffer,
                    unsigned length) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::chars, result);
  if (f == nullptr) return result;
  const std::string_view value(record.bytes.data() + f->offset, f->length);
  if (trailing_blanks_removed(value).size() > length) {
    return failure(nw::kBufferTooSmall, "buffer too small for field " + text_of(name));
  }
  if (length > 0 && buffer == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  // One code unit per byte, written straight into the caller's buffer.
  const std::size_t n = std::min<std::size_t>(value.size(), length);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = utf16_unit_of_cp1252(value[i]);
  std::fill(buffer + n, buffer + length, u' ');
  return nw_ok();
}

NwFailure set_bytes(NwRecord& record, std::string_view name, const unsigned char* value,
                    unsigned length) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::bytes, result);
  if (f == nullptr) return result;
  if (length > f->length) {
    return failure(nw::kBufferTooSmall, "value too long for field " + text_of(name));
  }
  if (length > 0 && value == nullptr) return failure(nw::kInvalidParameter, "no value given");
  char* target = record.bytes.data() + f->offset;
  if (length > 0) std::memcpy(target, value, length);
  std::memset(target + length, 0, f->length - length);
  return nw_ok();
}

NwFailure get_bytes(const NwRecord& record, std::string_view name, unsigned char* buffer,
                    unsigned length) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::bytes, result);
  if (f == nullptr) return result;
  if (length < f->length) {
    return failure(nw::kBufferTooSmall, "buffer too small for field " + text_of(name));
  }
  if (buffer == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  std::memcpy(buffer, record.bytes.data() + f->offset, f->length);
  std::memset(buffer + f->length, 0, length - f->length);
  return nw_ok();
}

NwFailure set_int(NwRecord& record, std::string_view name, std::int32_t value) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::integer, result);
  if (f == nullptr) return result;
  std::memcpy(record.bytes.data() + f->offset, &value, 4);
  return nw_ok();
}

NwFailure get_int(const NwRecord& record, std::string_view name, std::int32_t* value) {
  NwFailure result;
  const NwField* f = field_of(record, name, wire::ValueKind::integer, result);
  if (f == nullptr) return result;
  if (value == nullptr) return failure(nw::kInvalidParameter, "no buffer given");
  std::memcpy(value, record.bytes.data() + f->offset, 4);
  return nw_ok();
}

bool nw_data_alive(const nw::Data* data) {
  return data != nullptr && live().count(data) > 0;
}

nw::Data* create_function(std::shared_ptr<const wire::FunctionDescription> description) {
  auto function = std::make_unique<nw::Data>();
  function->kind = nw::Data::Kind::function;
  std::vector<NwField> fields;
  std::uint32_t size = 0;
  for (const wire::ParameterDescription& p : description->parameters) {
    fields.push_back({p.name, p.kind, p.length, size});
    size += p.length;
  }
  function->record =
      make_record(std::make_shared<const std::vector<NwField>>(std::move(fields)), size);
  for (const wire::TableDescription& t : description->tables) {
    auto table = std::make_unique<nw::Data>();
    table->kind = nw::Data::Kind::table;
    table->table = &t;
    function->tables.push_back(std::move(table));
  }
  function->description = std::move(description);
  register_tree(function.get());
  return function.release();
}

void destroy_function(nw::Data* function) {
  unregister_tree(function);
  delete function;
}

nw::Data* append_row(nw::Data& table) {
  auto row = std::make_unique<nw::Data>();
  row->kind = nw::Data::Kind::row;
  // Every row of a table shares the table's layout: one copy of the names.
  if (table.row_layout == nullptr) table.row_layout = row_layout(*table.table);
  row->record = make_record(table.row_layout, table.table->row_length);
  nw::Data* handle = row.get();
  table.rows.push_back(std::move(row));
  table.current = table.rows.size() - 1;
  live().insert(handle);
  return handle;
}

void replace_rows(nw::Data& table, std::string_view rows, std::uint32_t count) {
  for (const auto& r : table.rows) unregister_tree(r.get());
  table.rows.clear();
  table.current = 0;
  const std::size_t width = table.table->row_length;
  for (std::uint32_t i = 0; i < count && (i + 1) * width <= rows.size(); ++i) {
    nw::Data* row = append_row(table);
    row->record.bytes.assign(rows.substr(i * width, width));
  }
  table.current = 0;
}

NwRecord* record_of(nw::Data* data, NwFailure& result) {
  if (!nw_data_alive(data)) {
    result = NwFailure{nw::kInvalidHandle, nw::kExternalRuntimeFailure, std::string(),
                       "invalid data container handle"};
    return nullptr;
  }
  if (data->kind != nw::Data::Kind::table) return &data->record;
  if (data->current >= data->rows.size()) {
    result = failure(nw::kTableMoveEof, "table " + data->table->name + " has no current row");
    return nullptr;
  }
  return &data->rows[data->current]->record;
}

nw::Data* table_of(nw::Data& function, std::string_view name) {
  if (function.kind != nw::Data::Kind::function) return nullptr;
  for (const auto& t : function.tables) {
    if (t->table->name == name) return t.get();
  }
  return nullptr;
}

}  // namespace standin
