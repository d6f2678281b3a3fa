// The binding to SAP's NetWeaver RFC library (sapnwrfc.dll, libsapnwrfc.so):
// the sensor's connections and calls mapped onto that library's connections,
// function descriptions and data containers, with texts crossing as UTF-16.
#ifndef VELOTRIX_BINDING_NETWEAVER_BINDING_H_
#define VELOTRIX_BINDING_NETWEAVER_BINDING_H_

#include <memory>
#include <string>

#include "platform/shared_library.h"
#include "seam/rfc_library.h"

namespace velotrix {

// The library's file name on this platform.
const char* netweaver_library_file();

// The library's version as RfcGetVersion gives it, for a person: a major
// version of four digits is the release and its patch level, 7500, 0, 12 as
// "7.50 PL12" and 7210, 0, 42 as "7.21 PL42" (a fourth digit that is not 0
// kept: 7531 as "7.531", a minor version that is not 0 after it: "7.50.1
// PL12"); one of three digits the same way (720 as "7.20"); any other as
// the three numbers, "7.50.3".
std::string netweaver_version_text(unsigned major, unsigned minor, unsigned patch);

// Binds a loaded NetWeaver library. Null when it lacks a function the
// binding calls; `missing` then names it. `version` gets the library's
// version by netweaver_version_text() for verbose mode.
std::unique_ptr<RfcLibrary> bind_netweaver_library(SharedLibrary library, std::string* missing,
                                                   std::string* version);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_BINDING_H_
