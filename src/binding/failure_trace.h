// The blocks a binding appends to the trace file Dev_Rfc.Trc for each
// failure it reports, in the classic library's form, so that the trace
// verdict reads their reason as it reads one of that library's own.
#ifndef VELOTRIX_BINDING_FAILURE_TRACE_H_
#define VELOTRIX_BINDING_FAILURE_TRACE_H_

#include <string>
#include <string_view>

namespace velotrix {

// "**** ERROR <operation> <timestamp>" LF, "ERROR" and seven blanks, the
// reason LF. A line break inside the reason becomes a blank, so the block
// keeps its two lines.
std::string failure_trace_block(std::string_view operation, std::string_view timestamp,
                                std::string_view reason);

// Appends the block, with the time now, to the trace file in the working
// directory in a single write; a failed write is ignored.
void append_failure_trace(std::string_view operation, std::string_view reason);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_FAILURE_TRACE_H_
