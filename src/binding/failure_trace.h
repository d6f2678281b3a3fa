// The blocks a binding appends to the trace file Dev_Rfc.Trc for each
// failure it reports, in the classic library's form, so that the trace
// verdict reads their reason as it reads one of that library's own.
#ifndef VELOTRIX_BINDING_FAILURE_TRACE_H_
#define VELOTRIX_BINDING_FAILURE_TRACE_H_

#include <string>
#include <string_view>

namespace velotrix {

// True for a reason of several lines, each a label filled to 12 characters
// and its text, one of them the line "ERROR" (as the NetWeaver library
// reports a communication failure: LOCATION, ERROR, TIME, ... COUNTER).
bool is_labelled_block(std::string_view reason);

// The reason in one line: the text of a labelled block's ERROR line, from
// column 13 on; any other reason as it stands.
std::string reason_line(std::string_view reason);

// "**** ERROR <operation> <timestamp>" LF, then the reason:
// - a labelled block line by line, each ended by LF, so that its ERROR line
//   is the one the verdict reads; a line that does not start with a
//   letter is indented by 12 blanks, so that no line of it reads as a
//   header of its own;
// - any other reason as "ERROR" and seven blanks, the reason LF, a line
//   break inside it made a blank, so the block keeps its two lines.
std::string failure_trace_block(std::string_view operation, std::string_view timestamp,
                                std::string_view reason);

// Appends the block, with the time now, to the trace file in the working
// directory in a single write; a failed write is ignored.
void append_failure_trace(std::string_view operation, std::string_view reason);

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_FAILURE_TRACE_H_
