// The core's internal tables of fixed-length rows, its row structures, and
// the library faults a server hands over at the open (operations that then
// fail on purpose). The classic library's ItCreate, ItGetLine, ItDelete and
// RfcInstallStructure are the functions the faults hit; the others (ItFill
// among them) let the connection code and the NetWeaver stand-in move rows
// in and out.
#ifndef VELOTRIX_SIM_RFCLIB_TABLES_H_
#define VELOTRIX_SIM_RFCLIB_TABLES_H_

#include <string>
#include <string_view>
#include <vector>

#include "sim/wire/wire.h"

namespace standin {

// An internal table; a handle is valid from its creation to its deletion.
struct Table;

// The handle of an installed row structure: 1, 2, 3, ... by first
// installation; 0 is none.
using TypeHandle = unsigned;

// Replaces the faults in force ("ItCreate <table>", "ItGetLine <table>",
// "ItDelete <table>", "RfcInstallStructure", "RfcInstallStructure <name>").
void set_library_faults(std::vector<std::string> faults);

// ---- the classic operations, which the faults hit ------------------------------

// A new empty table of rows of `row_length` bytes (1 to wire::kMaxRowLength);
// null for another length or a fault on `name`.
Table* it_create(const char* name, unsigned row_length);
// Row `row_number` counted from 1; null beyond the rows or for a fault.
void* it_get_line(Table* table, unsigned row_number);
// 0 when the table was deleted; 1 for anything that is not a live table or
// for a fault, which keeps the table.
int it_delete(Table* table);

// A field of an installed row structure, at its place in the row.
struct StructureField {
  std::string name;
  wire::ValueKind kind = wire::ValueKind::chars;
  unsigned length = 0;
  unsigned offset = 0;
};

// Gives the structure `name` its handle (the same one each time) and keeps
// its fields, those of the latest installation; 1 without a name or a
// handle to set, or for a fault, which leaves *type and the fields as they
// were.
int install_structure(const char* name, std::vector<StructureField> fields, TypeHandle* type);
int install_structure(const char* name, TypeHandle* type);  // no fields

// The fields installed for a structure; null for a handle not given out.
const std::vector<StructureField>* structure_fields(TypeHandle type);

// ---- out of the faults' reach ----------------------------------------------------

// A table created and not yet deleted.
bool table_alive(const Table* table);
unsigned table_row_length(const Table* table);
// The number of rows; 0 for anything that is not a live table.
unsigned table_row_count(const Table* table);
std::string_view table_rows(const Table* table);  // the rows back to back

// Appends `count` rows of `row_length` bytes each, every row blank-filled or
// cut to the table's own row length. False when `rows` is too short or the
// table would grow beyond its bound; the table is then unchanged.
bool table_append_rows(Table* table, std::string_view rows, unsigned row_length, unsigned count);

// Appends `count` rows laid out as `from` describes them, each converted
// to the row `to` lays out: a field takes the value of the partner's field
// of its name (characters blank-filled or cut, bytes and integers
// zero-filled or cut), and stays blank or zero where the partner has no
// such field or one of another kind. False as table_append_rows().
bool table_append_converted(Table* table, std::string_view rows, unsigned count,
                            const wire::TableDescription& from,
                            const std::vector<StructureField>& to);

// Creation and deletion for the tables a library builds for itself (the
// NetWeaver stand-in's calls).
Table* create_table(const char* name, unsigned row_length);
void delete_table(Table* table);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_TABLES_H_
