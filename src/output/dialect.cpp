#include "output/dialect.h"

#include <array>

#include "platform/text.h"

namespace velotrix {

namespace {

struct NamedDialect {
  Dialect dialect;
  std::string_view name;
};

constexpr std::array<NamedDialect, 6> kDialects = {{
    {Dialect::kExexml, "EXEXML"},
    {Dialect::kQuillon, "Quillon"},
    {Dialect::kBrackett, "Brackett"},
    {Dialect::kVestral, "Vestral"},
    {Dialect::kPlinset, "Plinset"},
    {Dialect::kScriptV2, "ScriptV2"},
}};

}  // namespace

std::optional<Dialect> dialect_named(std::string_view value) {
  for (const NamedDialect& known : kDialects) {
    if (same_ignoring_case(known.name, value)) return known.dialect;
  }
  return std::nullopt;
}

std::string_view dialect_name(Dialect dialect) {
  for (const NamedDialect& known : kDialects) {
    if (known.dialect == dialect) return known.name;
  }
  return {};
}

bool is_xml_dialect(Dialect dialect) {
  return dialect == Dialect::kExexml || dialect == Dialect::kQuillon ||
         dialect == Dialect::kPlinset;
}

}  // namespace velotrix
