// The library's trace file Dev_Rfc.Trc in the working directory: one error
// block per reported failure, each appended with a single write so that
// concurrent processes do not interleave their blocks.
#ifndef VELOTRIX_SIM_RFCLIB_TRACE_FILE_H_
#define VELOTRIX_SIM_RFCLIB_TRACE_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "sim/wire/wire.h"

namespace standin {

inline constexpr const char* kTraceFileName = "Dev_Rfc.Trc";

// The block's bytes: "**** ERROR <operation> <timestamp>" and then the reason
// line "ERROR       <reason>" (TraceMode::reason) or the given lines
// (TraceMode::lines), each ending in LF; empty for TraceMode::none.
std::string format_trace_block(std::string_view operation, std::string_view timestamp,
                               std::string_view reason, wire::TraceMode mode,
                               const std::vector<std::string>& lines);

// The local time as "yyyy-mm-dd hh:mm:ss".
std::string local_timestamp();

// Formats the block with the current time and appends it to the trace file,
// creating the file when missing. A failed write is ignored.
void append_trace_block(std::string_view operation, std::string_view reason, wire::TraceMode mode,
                        const std::vector<std::string>& lines);

// Appends `bytes` to `path` with one write (POSIX O_APPEND, Windows
// FILE_APPEND_DATA); false when the file cannot be opened or written.
bool append_once(const char* path, std::string_view bytes);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_TRACE_FILE_H_
