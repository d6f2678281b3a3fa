// What the documents show of a failure of the RFC library, in one place:
// the name of the step that failed, the classic keys of the error record,
// the reason's one line, the trace verdict of a failed step's document, and
// the error block of a failure that ends the run.
#ifndef VELOTRIX_RFC_FAILURE_REPORT_H_
#define VELOTRIX_RFC_FAILURE_REPORT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "diag/trace_report.h"
#include "output/dialect.h"
#include "platform/exit_status.h"
#include "seam/rfc_library.h"

namespace velotrix {

// The step by the classic library's name of its operation: "RfcOpen",
// "RfcOpenEx", "RfcCall", "RfcReceive", "ItCreate VERSIONS",
// "RfcInstallStructure", "ItGetLine WP_LIST_NAMES", "ItDelete VERSIONS", or
// the library's own name.
std::string step_name(const RfcFailure& failure);

// The error record the error block shows: the classic library's own, or one
// in its form (its keys RFC_ERROR_COMMUNICATION, RFC_ERROR_LOGON_FAILURE,
// RFC_ERROR_APPLICATION_EXCEPTION, RFC_ERROR_SYSTEM_FAILURE; status and
// internal status empty; the reason's line as the message).
LibraryRecord shown_record(const RfcFailure& failure);

// The reason in one line: a labelled block's ERROR line; up to a NUL, a
// line break inside it a blank.
std::string failure_reason(const RfcFailure& failure);

// What a failed step's document adds to its text: " - " and the reason;
// when the library gave none, " - Please Check Trace-File !" when a block
// of the failure went to the trace file (`failure.traced`), else " - Look
// for Trace-File". The reason is cut to `width` characters.
std::string trace_verdict(const RfcFailure& failure, std::size_t width);

// The reason's width in a document of `dialect`: its first 87 characters
// (as much as a trace line holds after its label) where the dialect cuts
// it, whole in ScriptV2, whose message holds 2000 characters.
std::size_t verdict_width(Dialect dialect);

// Writes the error block of a failure that ends the run ("RFC error", the
// step, the record, the closing lines; in ScriptV2 an error document whose
// message reads "RFC error at <step>: <message>") and finishes the output;
// "* Pgrm aborted..." goes to `log` when it is open. Returns the exit status:
// 1 after the block; 0 after the ScriptV2 document (2 when it did not go
// out whole).
ExitStatus write_error_block(const RfcFailure& failure, Dialect dialect, TraceLog* log);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_FAILURE_REPORT_H_
