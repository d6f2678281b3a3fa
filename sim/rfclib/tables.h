// Internal tables, row structures and the library faults a server hands over
// at the open (operations that then fail on purpose). The core's ItCreate,
// ItFill, ItGetLine, ItDelete and RfcInstallStructure (sim/rfclib/standin.h)
// are defined here; the functions below let the connection code move rows
// in and out.
#ifndef VELOTRIX_SIM_RFCLIB_TABLES_H_
#define VELOTRIX_SIM_RFCLIB_TABLES_H_

#include <string>
#include <string_view>
#include <vector>

#include "rfc/rfc_library.h"

using namespace velotrix;

namespace standin {

// Replaces the faults in force ("ItCreate <table>", "ItGetLine <table>",
// "ItDelete <table>", "RfcInstallStructure", "RfcInstallStructure <name>").
void set_library_faults(std::vector<std::string> faults);

// A table created by ItCreate and not yet deleted.
bool table_alive(ItHandle table);
unsigned table_row_length(ItHandle table);
unsigned table_row_count(ItHandle table);
std::string_view table_rows(ItHandle table);  // the rows back to back

// Appends `count` rows of `row_length` bytes each, every row blank-filled or
// cut to the table's own row length. False when `rows` is too short or the
// table would grow beyond its bound; the table is then unchanged.
bool table_append_rows(ItHandle table, std::string_view rows, unsigned row_length, unsigned count);

// ItCreate and ItDelete without the library faults: for the tables a
// library builds for itself (the NetWeaver stand-in's calls).
ItHandle create_table(const char* name, unsigned row_length);
void delete_table(ItHandle table);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_TABLES_H_
