// The frames the RFC library stand-in and sapsim exchange over TCP, and the
// one codec both sides use to write and read them.
//
// A frame is a 4-byte big-endian body length followed by the body: one type
// byte and the payload. Every length and count is checked against the limits
// below before anything is allocated, so a peer cannot make the reader take
// more memory than the limits allow. Both sides open with a hello frame that
// names the protocol version. Plain C++, no socket code: it builds everywhere.
//
// The exchange: the client sends hello + open request; the server answers
// hello + open reply. Each call is a call request, answered by an accept
// frame (what RfcCall waits for) and, when that carries code 0, an answer
// frame (what RfcReceive waits for). Between calls the client may ask for a
// function's description (describe frame), answered by a description frame.
// The client ends with a close frame.
#ifndef VELOTRIX_SIM_WIRE_WIRE_H_
#define VELOTRIX_SIM_WIRE_WIRE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

inline constexpr std::uint16_t kVersion = 3;

// Limits every reader checks before it allocates.
inline constexpr std::uint32_t kMaxBodyLength = 16u << 20;  // one frame's body
inline constexpr std::uint32_t kMaxTextLength = 64u << 10;  // one text or value
inline constexpr std::uint32_t kMaxValues = 256;            // parameters of one frame
inline constexpr std::uint32_t kMaxTables = 64;             // tables of one frame
inline constexpr std::uint32_t kMaxRowLength = 64u << 10;   // bytes of one row
inline constexpr std::uint32_t kMaxRows = 1u << 20;         // rows of one table
inline constexpr std::uint32_t kMaxLines = 1024;            // trace lines, library faults
inline constexpr std::uint32_t kMaxFields = 256;            // fields of one described row

inline constexpr std::size_t kLengthPrefix = 4;

enum class FrameType : std::uint8_t {
  hello = 1,
  open_request = 2,
  open_reply = 3,
  call = 4,
  accept = 5,
  answer = 6,
  close = 7,
  describe = 8,
  description = 9,
};

// Which library call opened the connection: the classic RfcOpen or RfcOpenEx,
// or the NetWeaver RfcOpenConnection.
enum class OpenVia : std::uint8_t { rfc_open = 0, rfc_open_ex = 1, rfc_open_connection = 2 };

// How the open ended: a logon accepted, refused, for a client the system
// lacks, or a partner that cannot be reached (a communication failure whose
// trace lines are the library's block of lines).
enum class Logon : std::uint8_t { ok = 0, rejected = 1, unknown_client = 2, unreachable = 3 };

// What the client writes to its trace file for a failure the server reports:
// the header and the reason line, the header and the given lines, or nothing.
enum class TraceMode : std::uint8_t { reason = 0, lines = 1, none = 2 };

// The value kinds match the library's type codes.
enum class ValueKind : std::uint8_t { chars = 0, bytes = 4, integer = 8 };

struct Hello {
  std::uint16_t version = kVersion;
};

struct OpenRequest {
  OpenVia via = OpenVia::rfc_open;
  std::string client;
  std::string user;
  std::string password;
  std::string language;
  // RfcOpenEx: the connect string's LCHECK, whether the library checks the
  // logon at the open (1, SAP's default) or only at the first call (0), as
  // RfcOpen does. The other opens send it as true and it counts for none.
  bool logon_check = true;
};

// A parameter: characters or raw bytes in `bytes`, or an integer.
struct Value {
  std::string name;
  ValueKind kind = ValueKind::chars;
  std::string bytes;
  std::int32_t integer = 0;
};

// A table's rows, `row_count` rows of `row_length` bytes back to back.
struct TableRows {
  std::string name;
  std::uint32_t row_length = 0;
  std::uint32_t row_count = 0;
  std::string rows;
};

// The result of a call as the server reports it: code 0, or a failure with
// its exception name (codes 2 and 3), its reason and what to trace.
struct Outcome {
  std::int32_t rc = 0;
  std::string exception;
  std::string reason;
  TraceMode trace = TraceMode::reason;
  std::vector<std::string> trace_lines;
};

struct CallRequest {
  std::string function;
  std::vector<Value> exporting;
  std::vector<TableRows> tables;
};

struct CallAccept {
  Outcome outcome;
};

struct CallAnswer {
  Outcome outcome;
  std::vector<Value> importing;
  std::vector<TableRows> tables;
};

// Which way a described parameter goes, seen from the caller: sent with the
// call (an exporting value) or received with the answer (an importing value).
enum class Direction : std::uint8_t { sent = 0, received = 1 };

// A field of a described table row: where it lies in the row. An integer is
// 4 bytes; a field lies wholly inside its row.
struct FieldDescription {
  std::string name;
  ValueKind kind = ValueKind::chars;
  std::uint32_t length = 0;
  std::uint32_t offset = 0;
};

// A scalar parameter of a described function: at most kMaxTextLength bytes.
struct ParameterDescription {
  std::string name;
  Direction direction = Direction::sent;
  ValueKind kind = ValueKind::chars;
  std::uint32_t length = 0;
};

// A table parameter: its rows are `row_length` bytes made of `fields`.
struct TableDescription {
  std::string name;
  std::uint32_t row_length = 0;
  std::vector<FieldDescription> fields;
};

struct DescribeRequest {
  std::string function;
};

// The interface of a function module; `found` false (and nothing else) for
// a function the partner does not know, or for a lookup it refused: then
// `refusal_key` is not empty and names the refusal, with its message.
struct FunctionDescription {
  bool found = false;
  std::string function;
  std::vector<ParameterDescription> parameters;
  std::vector<TableDescription> tables;
  std::string refusal_key;
  std::string refusal_message;

  bool refused() const { return !refusal_key.empty(); }
};

// The reply to an open. An accepted open also gets the name of the system
// (what a library keys the descriptions it keeps by); a NetWeaver one the
// descriptions of the system's functions, so that looking one up costs no
// round trip of its own, and a classic one the same when the system lays
// out rows otherwise, so that the library knows the layout it converts.
struct OpenReply {
  Logon logon = Logon::ok;
  std::string reason;  // for a refused logon or an unreachable partner
  TraceMode trace = TraceMode::reason;
  std::vector<std::string> trace_lines;
  std::vector<std::string> library_faults;  // for a logon that was accepted
  std::string system;
  std::vector<FunctionDescription> descriptions;
};

// Each append_frame() appends one whole frame to `out`. It returns false and
// leaves `out` unchanged when a text, count or the body exceeds a limit.
bool append_frame(const Hello& hello, std::string& out);
bool append_frame(const OpenRequest& request, std::string& out);
bool append_frame(const OpenReply& reply, std::string& out);
bool append_frame(const CallRequest& request, std::string& out);
bool append_frame(const CallAccept& accept, std::string& out);
bool append_frame(const CallAnswer& answer, std::string& out);
bool append_frame(const DescribeRequest& request, std::string& out);
bool append_frame(const FunctionDescription& description, std::string& out);
void append_close_frame(std::string& out);

enum class FrameStatus { complete, incomplete, malformed };

// A frame found at the start of a buffer; `payload` points into it.
struct FrameView {
  FrameType type = FrameType::hello;
  std::string_view payload;
  std::size_t size = 0;  // bytes of the whole frame, length prefix included
};

// Looks at the start of `buffer`: a whole frame, not yet all of one, or bytes
// that cannot start a frame (a length of 0 or above the limit, an unknown
// type). An oversized length is malformed as soon as its prefix is there.
FrameStatus peek_frame(std::string_view buffer, FrameView& frame);

// Each decode() reads a payload of its frame type in full: false when a
// field is truncated, a length or count exceeds its limit, a code is
// unknown, or bytes are left over.
bool decode(std::string_view payload, Hello& hello);
bool decode(std::string_view payload, OpenRequest& request);
bool decode(std::string_view payload, OpenReply& reply);
bool decode(std::string_view payload, CallRequest& request);
bool decode(std::string_view payload, CallAccept& accept);
bool decode(std::string_view payload, CallAnswer& answer);
bool decode(std::string_view payload, DescribeRequest& request);
// A description also fails when an integer is not 4 bytes long, a field
// reaches beyond its row, or a parameter is longer than kMaxTextLength.
bool decode(std::string_view payload, FunctionDescription& description);
bool decode_close(std::string_view payload);

// Bytes that never decode: what a server sends when told to answer garbage.
std::string_view garbage_bytes();

}  // namespace wire

#endif  // VELOTRIX_SIM_WIRE_WIRE_H_
