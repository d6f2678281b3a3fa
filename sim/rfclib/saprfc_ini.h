// The destination file of RfcOpenEx (saprfc.ini, or the file RFC_INI names):
// entries that start at a line DEST=name and name an application server
// (TYPE=A) or a gateway (TYPE=2).
#ifndef VELOTRIX_SIM_RFCLIB_SAPRFC_INI_H_
#define VELOTRIX_SIM_RFCLIB_SAPRFC_INI_H_

#include <string>
#include <string_view>

namespace standin {

struct DestinationEntry {
  bool gateway = false;  // TYPE=2; otherwise TYPE=A
  std::string host;      // ASHOST or GWHOST
  std::string sysnr;     // SYSNR, for TYPE=A
  std::string service;   // GWSERV, for TYPE=2
};

// Finds the first entry named `name` in the file's text. False when there is
// none, or when that entry lacks the fields its type needs.
bool find_destination(std::string_view ini_text, std::string_view name, DestinationEntry& entry);

// Reads the whole file in one go (on Windows shared for deletion, so that a
// process replacing the file is not blocked). False when it cannot be read.
bool read_destination_file(const char* path, std::string& content);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_SAPRFC_INI_H_
