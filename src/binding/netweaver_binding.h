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

// Binds a loaded NetWeaver library. Null when it lacks a function the
// binding calls; `missing` then names it. `version` gets the library's
// version ("7.50.3") for verbose mode.
std::unique_ptr<RfcLibrary> bind_netweaver_library(SharedLibrary library, std::string* missing,
                                                   std::string* version);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_BINDING_H_
