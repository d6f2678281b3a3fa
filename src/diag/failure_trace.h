// The blocks the sensor appends to the trace file Dev_Rfc.Trc for a
// failure of a library that writes none of its own, in the form of the
// classic library's blocks, each naming the destination it concerns.
#ifndef VELOTRIX_DIAG_FAILURE_TRACE_H_
#define VELOTRIX_DIAG_FAILURE_TRACE_H_

#include <string>
#include <string_view>

namespace velotrix {

// True for a reason of several lines, each a label filled to 12 characters
// and its text, one of them the line "ERROR" (as the NetWeaver library
// reports a communication failure: LOCATION, ERROR, TIME, ... COUNTER).
// SAP's library starts such a text with a line end, and wraps a long value
// onto continuation lines: 12 blanks and the rest of the value, belonging
// to the label above them.
bool is_labelled_block(std::string_view reason);

// The reason in one line: the value of a labelled block's ERROR line, from
// column 13 on, with the rest of it from its continuation lines joined by
// one blank; any other reason as it stands.
std::string reason_line(std::string_view reason);

// "**** ERROR <operation> <timestamp>" LF, "DESTINATION " and the
// destination LF (a control character in it written as '?'), then the reason:
// - a labelled block line by line, each ended by LF, without the line ends
//   it starts with, so that its ERROR line is the one a reader takes; a line
//   that starts neither with a letter nor as a continuation line (12 blanks)
//   is indented by 12 blanks, so that no line of it reads as a header of its
//   own;
// - any other reason as "ERROR" and seven blanks, the reason LF, a line
//   break inside it made a blank, so the block keeps its lines.
std::string failure_trace_block(std::string_view operation, std::string_view timestamp,
                                std::string_view destination, std::string_view reason);

// The trace file is moved to its ".1" file once it is larger than this.
inline constexpr long long kTraceLimit = 1024 * 1024;

// Appends the block, with the time now, to the trace file `trace` in a
// single write, having moved a trace above kTraceLimit to `old_trace`
// first. False when the block could not be written.
bool append_failure_trace(std::string_view trace, std::string_view old_trace,
                          std::string_view operation, std::string_view destination,
                          std::string_view reason);

}  // namespace velotrix

#endif  // VELOTRIX_DIAG_FAILURE_TRACE_H_
