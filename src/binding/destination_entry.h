// The destination file SapRfc.ini as the NetWeaver binding reads it: an
// entry starts at a line DEST=<name> and ends at the next DEST= line, and
// names an application server (TYPE=A) or a message server's logon group
// (TYPE=B).
#ifndef VELOTRIX_BINDING_DESTINATION_ENTRY_H_
#define VELOTRIX_BINDING_DESTINATION_ENTRY_H_

#include <string>
#include <string_view>

namespace velotrix {

struct DestinationEntry {
  enum class Type { kApplicationServer, kMessageServer };
  Type type = Type::kApplicationServer;
  // TYPE=A: ASHOST and SYSNR, GWHOST and GWSERV when given.
  std::string ashost;
  std::string sysnr;
  std::string gwhost;
  std::string gwserv;
  // TYPE=B: MSHOST and R3NAME, MSSERV and GROUP when given.
  std::string mshost;
  std::string msserv;
  std::string r3name;
  std::string group;
  // Either type; empty when not given.
  std::string saprouter;
};

enum class DestinationLookup {
  kFound,
  kNotFound,   // no entry of that name, or one without the fields its type needs
  kOtherType,  // an entry of a type other than A and B; `type` says which
};

// Finds the first entry named `name` in the file's text. Lines are trimmed
// of blanks, tabs and a CR; keys are matched exactly as upper-case words,
// values trimmed; a line with another key or without "=" is ignored, so is
// a comment line. The first non-empty value of a key counts.
DestinationLookup find_destination_entry(std::string_view ini_text, std::string_view name,
                                         DestinationEntry* entry, std::string* type);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_DESTINATION_ENTRY_H_
