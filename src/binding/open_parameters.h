// The logon and connection parameters of a NetWeaver open, from the
// sensor's connection options or from its connect string and the
// destination file SapRfc.ini; texts in Windows-1252, converted at the call.
#ifndef VELOTRIX_BINDING_OPEN_PARAMETERS_H_
#define VELOTRIX_BINDING_OPEN_PARAMETERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "rfc/rfc_library.h"

namespace velotrix {

struct OpenParameter {
  std::string name;  // the library's parameter name, such as "ashost"
  std::string value;

  bool operator==(const OpenParameter&) const = default;
};

using OpenParameters = std::vector<OpenParameter>;

// The words of a connect string "CLIENT=... USER=... PASSWD=... LANG=...
// DEST=...", separated by runs of blanks.
struct ConnectFields {
  std::string client;
  std::string user;
  std::string password;
  std::string language;
  std::string destination;
  bool has_destination = false;
};

// False for a word without "=", a key other than the five, or a key given twice.
bool parse_connect_fields(std::string_view text, ConnectFields* fields);

// The system number as the library takes it, two digits ("00" to "99");
// false when `number` lies outside that range.
bool system_number_text(int number, std::string* text);

// Mode 0: ashost, sysnr, gwhost and gwserv when given, client, user,
// passwd and lang, each text as given. A null host name is refused; mode 1
// (R/2 through a gateway) has no counterpart in the NetWeaver library.
// False with `reason` when the open cannot be made.
bool parameters_from_options(const ConnectionOptions* options, OpenParameters* parameters,
                             std::string* reason);

// The destination the connect string names, looked up in the text of
// SapRfc.ini (null: the file could not be read): TYPE=A gives ashost, sysnr,
// gwhost and gwserv, TYPE=B mshost, msserv, r3name and group, either type
// saprouter when given; then the string's client, user, passwd and lang.
// False with `reason` when the open cannot be made.
bool parameters_from_destination(std::string_view connect_string, const std::string* ini_text,
                                 OpenParameters* parameters, std::string* reason);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_OPEN_PARAMETERS_H_
