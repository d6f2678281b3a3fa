// Which RFC library a run uses, and loading it: where it is looked for, the
// check that it has every function its binding calls, and the binding.
#ifndef VELOTRIX_BINDING_LOAD_LIBRARY_H_
#define VELOTRIX_BINDING_LOAD_LIBRARY_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/rfc_library_kind.h"
#include "platform/status.h"
#include "seam/rfc_library.h"

namespace velotrix {

struct LoadedRfcLibrary {
  std::unique_ptr<RfcLibrary> library;
  // Which library was loaded, from where, and its version, for verbose mode.
  std::string description;
};

// Loads the first library of `kind` found, place first, then kind: in the
// directory of the program, then in the system's place (the NetWeaver
// library before the classic one in each), and binds it. The first file
// found decides. The libraries it needs come from its own directory first,
// then from the system's places (SharedLibrary::load): never from PATH, nor
// from the working directory unless LD_LIBRARY_PATH names it itself. The failure's message is the
// text of error 1010: what was tried and why it failed (also a library it needs that is missing or
// does not load), or the missing function. A classic library finds the
// name of the run's copy of a destination file, `destination_copy`, in
// RFC_INI from the start.
Status load_rfc_library(RfcLibraryKind kind, const std::string& destination_copy,
                        LoadedRfcLibrary* loaded);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_LOAD_LIBRARY_H_
