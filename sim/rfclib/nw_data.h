// The data containers of the NetWeaver stand-in: a function's parameters,
// its tables and their rows, each field fixed-width as its description
// gives it, read and written by name in UTF-16.
#ifndef VELOTRIX_SIM_RFCLIB_NW_DATA_H_
#define VELOTRIX_SIM_RFCLIB_NW_DATA_H_

#include <cstddef>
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
  // The ABAP message behind it, when there is one: class, type, number and
  // its first variable.
  std::string abap_class = {};
  std::string abap_type = {};
  std::string abap_number = {};
  std::string abap_v1 = {};
};

inline NwFailure nw_ok() {
  return {};
}

// SAP's library writes a message of several lines (a block of labels, each
// filled to kNwLabelWidth characters, and their values) as a line end and
// the lines, no line end after the last; a line longer than kNwLineWidth
// has its value wrapped at blanks onto continuation lines of kNwLabelWidth
// blanks, so that none is longer, unless one word of it is.
inline constexpr std::size_t kNwLabelWidth = 12;
inline constexpr std::size_t kNwLineWidth = 72;

// The error record's text of `message`: one of several lines (separated by
// LF) in SAP's shape, without empty lines at its start and end; any other
// as it stands.
std::string nw_message_text(std::string_view message);

// A field of a record: chars in Windows-1252 (blank-filled), raw bytes
// (zero-filled) or a four-byte integer in the machine's order.
struct NwField {
  NwField(std::string n, wire::ValueKind k, std::uint32_t l, std::uint32_t o);

  std::string name;  // Windows-1252
  wire::ValueKind kind = wire::ValueKind::chars;
  std::uint32_t length = 0;
  std::uint32_t offset = 0;
  std::u16string wide_name;  // the name in UTF-16
};

// The fields of a record and the record at its initial values: made once
// for a description, shared by every container made from it.
struct NwLayout {
  std::vector<NwField> fields;
  std::string initial;
  // The fields by a hash of their names' UTF-16 units: slot i holds a
  // field's index + 1, 0 when empty; a power of two of them, at least twice
  // the fields.
  std::vector<std::uint32_t> slots;

  // The field of that name, the first of two of one name; a UTF-16 name
  // is compared with the fields' names in UTF-16, without a conversion.
  const NwField* find(std::u16string_view name) const;
  const NwField* find(std::string_view name) const;
  std::size_t size() const { return initial.size(); }
};

// A layout of `size` bytes whose fields are each at their initial value.
NwLayout make_layout(std::vector<NwField> fields, std::uint32_t size);

// The bytes of one record seen through its layout; `bytes` holds
// layout->size() of them.
struct NwRecord {
  const NwLayout* layout = nullptr;
  char* bytes = nullptr;
};

// The field operations, on a field of the record's layout. Each refuses a
// field of another kind.
// Characters into a character field (blank-filled), digits into an integer
// field, hexadecimal digits into a raw field, as SAP documents RfcSetChars.
NwFailure set_chars(NwRecord record, const NwField& field, std::u16string_view value);
// The field's characters and blanks after them to `length` code units, no
// NUL, as SAP documents RfcGetChars; a buffer shorter than the field is too
// small. An integer field gives its digits.
NwFailure get_chars(NwRecord record, const NwField& field, char16_t* buffer, unsigned length);
NwFailure set_bytes(NwRecord record, const NwField& field, const unsigned char* value,
                    unsigned length);
// Zero-fills `length` bytes; a buffer shorter than the field is too small.
NwFailure get_bytes(NwRecord record, const NwField& field, unsigned char* buffer, unsigned length);
NwFailure set_int(NwRecord record, const NwField& field, std::int32_t value);
// An integer field, or a character field that holds a whole number (blank:
// 0), as SAP documents RfcGetInt for characters.
NwFailure get_int(NwRecord record, const NwField& field, std::int32_t* value);

// The failure for a name the container does not have.
NwFailure unknown_field(std::string_view name);

// The description of a table's rows: the table parameter's name and the
// layout of its rows.
struct nw::TypeDesc {
  std::string name;
  const NwLayout* layout = nullptr;
};

// A function's interface as its containers lay it out: its scalar
// parameters as one record, and the rows of each table parameter with
// their description.
struct NwInterface {
  std::shared_ptr<const wire::FunctionDescription> description;
  NwLayout parameters;
  std::vector<NwLayout> rows;                            // in the order of description->tables
  std::vector<std::unique_ptr<nw::TypeDesc>> row_types;  // the same order

  NwInterface() = default;
  NwInterface(const NwInterface&) = delete;
  NwInterface& operator=(const NwInterface&) = delete;
  ~NwInterface();
};

// A type description made by make_interface() and not given up since.
bool type_desc_alive(const nw::TypeDesc* type);

std::shared_ptr<const NwInterface> make_interface(
    std::shared_ptr<const wire::FunctionDescription> description);

// A function container, a row of a table, or a table. Handles of all three
// kinds are pointers to this; each container knows what it is.
struct nw::Data {
  enum class Kind { function, row, table };
  explicit Data(Kind k) : kind(k) {}
  Kind kind;
};

struct NwTable;

// The handle of row `index` of a table: the row's bytes are the table's.
struct NwRow final : nw::Data {
  NwRow() : nw::Data(Kind::row) {}
  NwTable* table = nullptr;
  std::size_t index = 0;
};

// Row handles are made in blocks, as they are asked for.
struct NwRowBlock;

// A table parameter: its rows back to back, and the current row.
struct NwTable final : nw::Data {
  NwTable(const wire::TableDescription& d, const NwLayout& r, const nw::TypeDesc* t);
  NwTable(NwTable&&) noexcept;
  ~NwTable();

  const wire::TableDescription* description;
  const NwLayout* row;
  const nw::TypeDesc* row_type;
  std::string bytes;
  std::size_t count = 0;
  std::size_t current = 0;
  std::vector<std::unique_ptr<NwRowBlock>> handles;  // block i: rows i*N to i*N+N-1

  std::size_t width() const { return row->size(); }
};

// A function container: its parameters' record and its tables, in the
// description's order.
struct NwFunction final : nw::Data {
  explicit NwFunction(std::shared_ptr<const NwInterface> i);

  std::shared_ptr<const NwInterface> shape;
  std::string bytes;
  std::vector<NwTable> tables;

  NwRecord record() { return {&shape->parameters, bytes.data()}; }
};

// A live container: one made and not yet destroyed (with its function), and
// for a row one its table still has. Null for anything else.
nw::Data* nw_live(nw::Data* data);
inline bool nw_data_alive(nw::Data* data) {
  return nw_live(data) != nullptr;
}
// The live function or table behind a handle; null for anything else.
NwFunction* live_function(nw::Data* data);
NwTable* live_table(nw::Data* data);

// A function container for the interface, with a table per table
// parameter; registered as alive with all it holds.
NwFunction* create_function(std::shared_ptr<const NwInterface> shape);
void destroy_function(NwFunction* function);

// Appends a row at its initial values; it becomes the current row.
void append_row(NwTable& table);
// Replaces the table's rows by the first `count` rows of `rows` (as many as
// it holds whole); handles of the rows it had are no longer valid.
void replace_rows(NwTable& table, std::string_view rows, std::size_t count);
// The handle of row `index` (below table.count), made when first asked for.
NwRow* row_handle(NwTable& table, std::size_t index);

// The record that field operations on `data` work on: a function's or a
// row's own, a table's current row's; false with the failure otherwise.
bool record_of(nw::Data* data, NwRecord& record, NwFailure& failure);

// The table parameter `name` of a function.
NwTable* table_of(NwFunction& function, std::u16string_view name);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_NW_DATA_H_
