// The data containers of the NetWeaver stand-in: a function's parameters,
// its tables and their rows, each field fixed-width as its description
// gives it, read and written by name in UTF-16.
#ifndef VELOTRIX_SIM_RFCLIB_NW_DATA_H_
#define VELOTRIX_SIM_RFCLIB_NW_DATA_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/rfclib/nw_abi.h"
#include "sim/wire/wire.h"

namespace standin {

// What a failed operation reports in the error record.
struct NwFailure {
  nw::Rc code = nw::kOk;
  nw::Group group = nw::kGroupOk;
  std::string key;      // empty: the name of the code
  std::string message;  // Windows-1252
};

inline NwFailure nw_ok() {
  return {};
}

// A field of a record: chars in Windows-1252 (blank-filled), raw bytes
// (zero-filled) or a four-byte integer in the machine's order.
struct NwField {
  std::string name;
  wire::ValueKind kind = wire::ValueKind::chars;
  std::uint32_t length = 0;
  std::uint32_t offset = 0;
};

// The fields of a record, shared by every row of one table.
using NwLayout = std::shared_ptr<const std::vector<NwField>>;

// Fixed-width fields back to back: a function's scalar parameters, or a row.
struct NwRecord {
  NwLayout fields;
  std::string bytes;

  const NwField* find(std::string_view name) const;
};

// A record whose fields are the described ones, each at its initial value.
NwRecord make_record(NwLayout fields, std::uint32_t size);

NwFailure set_chars(NwRecord& record, std::string_view name, std::u16string_view value);
// Blank-fills `length` code units, no NUL. A buffer shorter than the value
// without its trailing blanks is too small.
NwFailure get_chars(const NwRecord& record, std::string_view name, char16_t* buffer,
                    unsigned length);
NwFailure set_bytes(NwRecord& record, std::string_view name, const unsigned char* value,
                    unsigned length);
// Zero-fills `length` bytes; a buffer shorter than the field is too small.
NwFailure get_bytes(const NwRecord& record, std::string_view name, unsigned char* buffer,
                    unsigned length);
NwFailure set_int(NwRecord& record, std::string_view name, std::int32_t value);
NwFailure get_int(const NwRecord& record, std::string_view name, std::int32_t* value);

// The failure for a name the container does not have.
NwFailure unknown_field(std::string_view name);

// A function container, a row of a table, or a table. Handles of all three
// kinds are pointers to this; each container knows what it is.
struct nw::Data {
  enum class Kind { function, row, table };
  Kind kind = Kind::function;

  // A function and a row: their fields.
  NwRecord record;

  // A function: its description and its tables, in the description's order.
  std::shared_ptr<const wire::FunctionDescription> description;
  std::vector<std::unique_ptr<nw::Data>> tables;

  // A table: its description, its rows and the current row.
  const wire::TableDescription* table = nullptr;
  NwLayout row_layout;  // made at the first row
  std::vector<std::unique_ptr<nw::Data>> rows;
  std::size_t current = 0;
};

// A live container: one made and not yet destroyed (with its function).
bool nw_data_alive(const nw::Data* data);

// A function container for the description, with a table per table
// parameter; registered as alive with all it holds.
nw::Data* create_function(std::shared_ptr<const wire::FunctionDescription> description);
void destroy_function(nw::Data* function);

// Appends a row at its initial values; it becomes the current row.
nw::Data* append_row(nw::Data& table);
// Replaces the table's rows by `count` rows of the table's row length.
void replace_rows(nw::Data& table, std::string_view rows, std::uint32_t count);

// The record that field operations on `data` work on: a function's or a
// row's own, a table's current row's; null with the failure otherwise.
NwRecord* record_of(nw::Data* data, NwFailure& failure);

// The table parameter `name` of a function.
nw::Data* table_of(nw::Data& function, std::string_view name);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_NW_DATA_H_
