// The connect string of RfcOpenEx: blank-separated KEY=VALUE words with the
// keys CLIENT, USER, PASSWD, LANG, DEST and LCHECK, each at most once; a
// value in double quotes may hold blanks, as SAP documents for RfcOpenEx.
// LCHECK=1 (SAP's default) checks the logon at the open, LCHECK=0 only at
// the first call.
#ifndef VELOTRIX_SIM_RFCLIB_CONNECT_STRING_H_
#define VELOTRIX_SIM_RFCLIB_CONNECT_STRING_H_

#include <string>
#include <string_view>

namespace standin {

struct ConnectString {
  std::string client;
  std::string user;
  std::string password;
  std::string language;
  std::string destination;
  bool has_destination = false;
  bool logon_check = true;  // LCHECK
};

// False for a word without '=', an unknown key, a key given twice, an LCHECK
// other than 0 or 1, or a quoted value whose closing quote is missing or not
// followed by a blank. The
// caller reports "invalid connect string" and never shows the text itself.
bool parse_connect_string(std::string_view text, ConnectString& parsed);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_CONNECT_STRING_H_
