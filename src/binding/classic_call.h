// One function module's call through the classic library: its internal
// tables created, their row structures installed once, the call sent and
// its answer received, the rows read back, the tables deleted.
#ifndef VELOTRIX_BINDING_CLASSIC_CALL_H_
#define VELOTRIX_BINDING_CLASSIC_CALL_H_

#include <map>
#include <string>
#include <vector>

#include "binding/classic_api.h"
#include "seam/rfc_library.h"

namespace velotrix {

// What the binding keeps of its calls for as long as the library is loaded:
// the row types the library installed, by structure name (it installs a
// structure once per process), and the tables it would not delete, which
// are still the library's.
struct ClassicCallState {
  std::map<std::string, classic::TypeHandle> structures;
  std::vector<classic::Table> undeleted_tables;
};

// The library's last error, each field up to its NUL.
LibraryRecord classic_last_error(const classic::Functions& functions);

// Calls `call` on the connection `handle`, telling `progress` of its two
// steps. On success the importing values and the tables' rows hold the
// answer, each row the values of the used fields, split from the library's
// fixed-width row. A table or structure operation that fails ends the call
// at once with a library fault naming the step and the table.
CallOutcome call_classic_function(const classic::Functions& functions, classic::Handle handle,
                                  ClassicCallState* state, FunctionCall* call,
                                  CallProgress* progress);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_CLASSIC_CALL_H_
