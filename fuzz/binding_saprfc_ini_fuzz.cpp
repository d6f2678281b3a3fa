// Fuzz target: the NetWeaver binding's own reader of "SapRfc.ini"
// (find_destination_entry). The input's first line is the destination's
// name, the rest the file's text. An entry found has the fields its type
// needs and no field of the other type, each value trimmed and within one
// line; an entry of another type names that type.
#include <string>
#include <string_view>

#include "binding/destination_entry.h"
#include "fuzz/fuzz_support.h"

namespace {

bool is_blank(char c) {
  return std::string_view(" \t\r\n\v\f").find(c) != std::string_view::npos;
}

// Empty, or trimmed and on one line.
bool clean(const std::string& value) {
  if (value.empty()) return true;
  return !is_blank(value.front()) && !is_blank(value.back()) &&
         value.find('\n') == std::string::npos;
}

void check_given(const std::string& value, const char* field) {
  if (value.empty()) rule_broken("a needed field that is empty", field);
  if (!clean(value)) rule_broken("a value not trimmed", value);
}

void check_absent(const std::string& value, const char* field) {
  if (!value.empty()) rule_broken("a field of the other type", field);
}

void check_entry(const DestinationEntry& entry) {
  const std::string* optional[] = {&entry.gwhost, &entry.gwserv, &entry.msserv, &entry.group,
                                   &entry.saprouter};
  for (const std::string* value : optional) {
    if (!clean(*value)) rule_broken("a value not trimmed", *value);
  }
  if (entry.type == DestinationEntry::Type::kApplicationServer) {
    check_given(entry.ashost, "ASHOST");
    check_given(entry.sysnr, "SYSNR");
    check_absent(entry.mshost, "MSHOST");
    check_absent(entry.msserv, "MSSERV");
    check_absent(entry.r3name, "R3NAME");
    check_absent(entry.group, "GROUP");
    return;
  }
  check_given(entry.mshost, "MSHOST");
  check_given(entry.r3name, "R3NAME");
  check_absent(entry.ashost, "ASHOST");
  check_absent(entry.sysnr, "SYSNR");
  check_absent(entry.gwhost, "GWHOST");
  check_absent(entry.gwserv, "GWSERV");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view ini = as_text(data, size);
  const std::string_view name = take_until(ini, '\n');
  DestinationEntry entry;
  std::string type;
  const DestinationLookup lookup = find_destination_entry(ini, name, &entry, &type);
  if (lookup == DestinationLookup::kNotFound) return 0;
  if (ini.find("DEST=") == std::string_view::npos) rule_broken("an entry without a DEST= line");
  if (!clean(type)) rule_broken("a type not trimmed", type);
  if (lookup == DestinationLookup::kOtherType) {
    if (type.empty() || type == "A" || type == "B") rule_broken("another type that is not", type);
    return 0;
  }
  if (type != (entry.type == DestinationEntry::Type::kApplicationServer ? "A" : "B")) {
    rule_broken("an entry of a type it does not have", type);
  }
  check_entry(entry);
  return 0;
}
