// The output dialects: the monitor's XML form (EXEXML), the JSON document
// of the monitor's Script v2 sensor (ScriptV2) and the four other forms a
// sensor can be asked for with "DIALECT=".
#ifndef VELOTRIX_OUTPUT_DIALECT_H_
#define VELOTRIX_OUTPUT_DIALECT_H_

#include <optional>
#include <string_view>

namespace velotrix {

enum class Dialect { kExexml, kQuillon, kBrackett, kVestral, kPlinset, kScriptV2 };

// The dialect named by `value` in any case; none when it names none.
std::optional<Dialect> dialect_named(std::string_view value);

// The dialect's name as the parameters spell it ("EXEXML", "Quillon", ...).
std::string_view dialect_name(Dialect dialect);

// EXEXML, Quillon and Plinset write the monitor's XML; Brackett and Vestral
// write lines; ScriptV2 writes JSON.
bool is_xml_dialect(Dialect dialect);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_DIALECT_H_
