#include "binding/destination_entry.h"

namespace velotrix {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The fields of one entry as the file gives them.
struct EntryFields {
  std::string type;
  DestinationEntry entry;
};

std::string* field_of(std::string_view key, EntryFields* fields) {
  DestinationEntry& e = fields->entry;
  struct KeyField {
    std::string_view key;
    std::string* field;
  };
  const KeyField keys[] = {
      {"TYPE", &fields->type},     {"ASHOST", &e.ashost}, {"SYSNR", &e.sysnr},
      {"GWHOST", &e.gwhost},       {"GWSERV", &e.gwserv}, {"MSHOST", &e.mshost},
      {"MSSERV", &e.msserv},       {"R3NAME", &e.r3name}, {"GROUP", &e.group},
      {"SAPROUTER", &e.saprouter},
  };
  for (const KeyField& k : keys) {
    if (k.key == key) return k.field;
  }
  return nullptr;
}

// The fields of one type only, so that an entry's other keys do not reach the open.
DestinationEntry of_type(const DestinationEntry& given, DestinationEntry::Type type) {
  DestinationEntry entry;
  entry.type = type;
  entry.saprouter = given.saprouter;
  if (type == DestinationEntry::Type::kApplicationServer) {
    entry.ashost = given.ashost;
    entry.sysnr = given.sysnr;
    entry.gwhost = given.gwhost;
    entry.gwserv = given.gwserv;
  } else {
    entry.mshost = given.mshost;
    entry.msserv = given.msserv;
    entry.r3name = given.r3name;
    entry.group = given.group;
  }
  return entry;
}

DestinationLookup complete(const EntryFields& fields, DestinationEntry* entry, std::string* type) {
  *type = fields.type;
  const DestinationEntry& e = fields.entry;
  if (fields.type == "A") {
    if (e.ashost.empty() || e.sysnr.empty()) return DestinationLookup::kNotFound;
    *entry = of_type(e, DestinationEntry::Type::kApplicationServer);
    return DestinationLookup::kFound;
  }
  if (fields.type == "B") {
    if (e.mshost.empty() || e.r3name.empty()) return DestinationLookup::kNotFound;
    *entry = of_type(e, DestinationEntry::Type::kMessageServer);
    return DestinationLookup::kFound;
  }
  return fields.type.empty() ? DestinationLookup::kNotFound : DestinationLookup::kOtherType;
}

}  // namespace

DestinationLookup find_destination_entry(std::string_view ini_text, std::string_view name,
                                         DestinationEntry* entry, std::string* type) {
  type->clear();
  bool inside = false;  // within the first entry of that name
  EntryFields fields;
  std::size_t position = 0;
  while (position < ini_text.size()) {
    std::size_t end = ini_text.find('\n', position);
    if (end == std::string_view::npos) end = ini_text.size();
    const std::string_view line = trimmed(ini_text.substr(position, end - position));
    position = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key == "DEST") {
      if (inside) break;
      inside = value == name;
      continue;
    }
    if (!inside) continue;
    std::string* field = field_of(key, &fields);
    if (field != nullptr && field->empty()) field->assign(value);
  }
  if (!inside) return DestinationLookup::kNotFound;
  return complete(fields, entry, type);
}

}  // namespace velotrix
