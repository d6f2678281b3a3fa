// An RFC library for the unit tests that follows a script: which systems it
// reaches, how each open ends, and what each function module answers there,
// rows given as values by field name; it records every open and call. It
// stands where a binding stands, behind seam/rfc_library.h, so the steps,
// the visit and the runs above it run unchanged.
#ifndef VELOTRIX_TESTS_SUPPORT_SCRIPTED_LIBRARY_H_
#define VELOTRIX_TESTS_SUPPORT_SCRIPTED_LIBRARY_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/rfc_library.h"

namespace velotrix {

// One row of a table as the script gives it: the value of each field by the
// field's name. A call gets back the fields it uses, each at its length and
// blank-filled; a field the row does not name comes back blank, and one the
// call does not use does not come back.
using ScriptedRow = std::map<std::string, std::string, std::less<>>;

// What one function module answers: its importing values and the rows of
// its tables, each by name; or a failure.
struct ScriptedAnswer {
  std::map<std::string, std::string, std::less<>> values;     // character values
  std::map<std::string, std::int32_t, std::less<>> integers;  // integer values
  std::map<std::string, std::vector<ScriptedRow>, std::less<>> tables;
  std::optional<RfcFailure> failure;
};

// One system the library reaches. A function module the script does not
// name is not found there: a system exception FU_NOT_FOUND.
struct ScriptedSystem {
  std::optional<RfcFailure> open_failure;  // the open fails so; none: it succeeds
  std::map<std::string, ScriptedAnswer, std::less<>> functions;
};

// A failure of `kind` at `step`.
RfcFailure scripted_failure(FailureKind kind, FailedStep step, std::string reason = "",
                            std::string exception = "");

// An answer of `rows` in the table `table`, and nothing else.
ScriptedAnswer answer_rows(std::string table, std::vector<ScriptedRow> rows);

// An answer that is `failure`.
ScriptedAnswer answer_failure(RfcFailure failure);

// A system that answers every step of a visit: SXMI_VERSIONS_GET with one
// row of XMB at `xmb_version`, SXMI_LOGON, SXMI_XMB_WP_LIST_READ with the
// rows `processes` in WP_LIST_NAMES (by WP_TYP, WP_MANDT, WP_BNAME, ...), and
// SXMI_LOGOFF.
ScriptedSystem monitored_system(std::vector<ScriptedRow> processes,
                                std::string xmb_version = "0.1");

// One open as the library got it.
struct RecordedOpen {
  OpenRequest request;
  std::string system;   // the scripted system it reached; empty when none
  unsigned number = 0;  // the connection's number; 0 when the open failed
};

// One call as the library got it.
struct RecordedCall {
  std::string system;
  unsigned connection = 0;
  std::string function;
  std::vector<CallValue> exporting;
};

class ScriptedLibrary : public RfcLibrary {
 public:
  ScriptedLibrary();
  ~ScriptedLibrary() override;
  ScriptedLibrary(const ScriptedLibrary&) = delete;
  ScriptedLibrary& operator=(const ScriptedLibrary&) = delete;

  // The system an open reaches when the request's host name, or else its
  // gateway host, or else its destination is `name`. An open that reaches
  // none fails: the connection could not be made.
  ScriptedSystem& system(const std::string& name);

  void set_writes_own_trace(bool writes) { writes_own_trace_ = writes; }
  void set_wants_destination_copy(bool wants) { wants_destination_copy_ = wants; }

  const std::vector<RecordedOpen>& opens() const;
  const std::vector<RecordedCall>& calls() const;
  // The function modules called, in order.
  std::vector<std::string> functions_called() const;
  // The connections open now.
  unsigned open_connections() const;
  unsigned close_all_calls() const;
  AbortHandler abort_handler() const;

  void set_abort_handler(AbortHandler handler) override;
  OpenOutcome open(const OpenRequest& request) override;
  bool wants_destination_copy() const override { return wants_destination_copy_; }
  bool writes_own_trace() const override { return writes_own_trace_; }
  void close_all() override;

  struct State;

 private:
  std::shared_ptr<State> state_;
  bool writes_own_trace_ = false;
  bool wants_destination_copy_ = false;
};

// The value `name` among `values`; none when no value has that name.
const CallValue* value_named(const std::vector<CallValue>& values, std::string_view name);

}  // namespace velotrix

#endif  // VELOTRIX_TESTS_SUPPORT_SCRIPTED_LIBRARY_H_
