// The logon and connection parameters of a NetWeaver open, built from the
// sensor's request and, for a destination, the text of the destination file
// SapRfc.ini; texts in Windows-1252, converted at the call.
#ifndef VELOTRIX_BINDING_OPEN_PARAMETERS_H_
#define VELOTRIX_BINDING_OPEN_PARAMETERS_H_

#include <string>
#include <string_view>
#include <vector>

#include "seam/rfc_library.h"

namespace velotrix {

struct OpenParameter {
  std::string name;  // the library's parameter name, such as "ashost"
  std::string value;

  bool operator==(const OpenParameter&) const = default;
};

using OpenParameters = std::vector<OpenParameter>;

// The system number as the library takes it, two digits ("00" to "99");
// false when `number` lies outside that range.
bool system_number_text(int number, std::string* text);

// The parameters of the request's open; false with `reason` when the open
// cannot be made.
// - Application server: ashost and sysnr, gwhost and gwserv when given, then
//   client, user, passwd and lang, each text as it stands. An absent host
//   and a system number outside 0..99 are refused.
// - Gateway (R/2): refused; the NetWeaver library has no counterpart.
// - Destination: its entry in `ini_text`, the text of SapRfc.ini (null: the
//   file could not be read). TYPE=A gives ashost, sysnr, gwhost and gwserv,
//   TYPE=B mshost, msserv, sysid (the entry's R3NAME) and group, either type saprouter when
//   given; then the request's client, user, passwd and lang, each text as
//   it stands, blanks included, as the classic library is given them in
//   double quotes.
bool open_parameters(const OpenRequest& request, const std::string* ini_text,
                     OpenParameters* parameters, std::string* reason);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_OPEN_PARAMETERS_H_
