// The binding to SAP's classic RFC library (librfc32.dll, librfccm.so),
// whose calls the sensor's operations mirror almost one to one.
#ifndef VELOTRIX_BINDING_CLASSIC_BINDING_H_
#define VELOTRIX_BINDING_CLASSIC_BINDING_H_

#include <memory>
#include <string>

#include "platform/shared_library.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// The library's file name on this platform.
const char* classic_library_file();

// Binds a loaded classic library. Null when it lacks a function the binding
// calls; `missing` then names it.
std::unique_ptr<RfcLibrary> bind_classic_library(SharedLibrary library, std::string* missing);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_CLASSIC_BINDING_H_
