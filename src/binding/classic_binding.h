// The binding to SAP's classic RFC library (librfc32.dll, librfccm.so): the
// seam's opens, calls and abort handler mapped onto the library's option
// records, internal tables and error callback.
#ifndef VELOTRIX_BINDING_CLASSIC_BINDING_H_
#define VELOTRIX_BINDING_CLASSIC_BINDING_H_

#include <memory>
#include <string>

#include "platform/shared_library.h"
#include "seam/rfc_library.h"

namespace velotrix {

namespace classic {
struct Functions;
}  // namespace classic

// The library's file name on this platform.
const char* classic_library_file();

// Sets RFC_INI to the full path of `destination_copy` in the working
// directory, the run's own copy of a destination file. Called before the
// library is loaded, too: a library with a C runtime of its own may take its
// copy of the environment while it loads.
void point_classic_library_at(const std::string& destination_copy);

// Binds a loaded classic library. Null when it lacks a function the binding
// calls; `missing` then names it.
std::unique_ptr<RfcLibrary> bind_classic_library(SharedLibrary library, std::string* missing);

// The binding over functions given by hand, with no library loaded: for tests.
std::unique_ptr<RfcLibrary> bind_classic_functions(const classic::Functions& functions);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_CLASSIC_BINDING_H_
