// The stand-ins' core: connections to a simulated SAP system on a loopback
// address, the open with its logon, calls and answers, descriptions, the
// last error record, the trace file and the error callback.
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "sim/rfclib/connect_string.h"
#include "sim/rfclib/endpoint.h"
#include "sim/rfclib/saprfc_ini.h"
#include "sim/rfclib/socket.h"
#include "sim/rfclib/standin.h"
#include "sim/rfclib/tables.h"
#include "sim/rfclib/trace_file.h"
#include "sim/wire/wire.h"

namespace standin {

namespace {

// The connect, the hello and the reply to the open share this limit: a
// partner that sends its bytes slowly cannot hold an open any longer.
constexpr int kOpenLimitMs = 10000;

constexpr const char* kReasonBroken = "connection to partner broken";

struct Connection {
  bool open = false;
  SocketHandle socket = kNoSocket;
  std::string inbox;  // bytes received and not yet taken as frames
  bool answer_pending = false;
  std::string exception;                                // the name receive_answer() last handed out
  std::vector<wire::FunctionDescription> descriptions;  // sent with the open's reply
  std::string system;                                   // the system's name, from the reply
  std::string function;                                 // of the call sent last
};

// Connection records live for the whole process (a deque never moves them),
// so that an exception name handed out stays where it is.
std::deque<Connection>& connections() {
  static std::deque<Connection> list;
  return list;
}

ErrorCallback& error_callback() {
  static ErrorCallback callback = nullptr;
  return callback;
}

LastFailure& last_error() {
  static LastFailure error;
  return error;
}

bool& trace_file_enabled() {
  static bool enabled = true;
  return enabled;
}

// Records a failure in the last-error record and the trace file.
void report(const char* operation, const char* key, const std::string& reason, wire::TraceMode mode,
            const std::vector<std::string>& lines) {
  last_error() = LastFailure{key, reason, std::string(), std::string()};
  if (trace_file_enabled()) append_trace_block(operation, reason, mode, lines);
}

void report(const char* operation, const char* key, const std::string& reason) {
  report(operation, key, reason, wire::TraceMode::reason, {});
}

Connection* find_open(Handle handle) {
  std::deque<Connection>& list = connections();
  if (handle == 0 || handle > list.size()) return nullptr;
  Connection& c = list[handle - 1];
  return c.open ? &c : nullptr;
}

void shut(Connection& c, bool say_goodbye) {
  if (!c.open) return;
  if (say_goodbye) {
    std::string frame;
    wire::append_close_frame(frame);
    send_all(c.socket, frame);
  }
  close_socket(c.socket);
  c.socket = kNoSocket;
  c.open = false;
  c.answer_pending = false;
  c.inbox.clear();
}

enum class ReadStatus { frame, timeout, broken };

// Takes the next frame from the connection, waiting at most until the
// deadline. A frame that does not start well is broken.
ReadStatus read_frame(SocketHandle socket, std::string& inbox, const Deadline& deadline,
                      wire::FrameType& type, std::string& payload) {
  for (;;) {
    wire::FrameView view;
    const wire::FrameStatus status = wire::peek_frame(inbox, view);
    if (status == wire::FrameStatus::malformed) return ReadStatus::broken;
    if (status == wire::FrameStatus::complete) {
      type = view.type;
      payload.assign(view.payload);
      inbox.erase(0, view.size);
      return ReadStatus::frame;
    }
    const ReceiveStatus got = receive_some(socket, inbox, deadline);
    if (got == ReceiveStatus::timeout) return ReadStatus::timeout;
    if (got == ReceiveStatus::closed) return ReadStatus::broken;
  }
}

// ---- open ------------------------------------------------------------------

Handle fail_open(const char* operation, const char* key, const std::string& reason,
                 wire::TraceMode mode = wire::TraceMode::reason,
                 const std::vector<std::string>& lines = {}) {
  report(operation, key, reason, mode, lines);
  return 0;
}

// Reads the server's hello and its reply to the open before the deadline.
ReadStatus read_open_reply(SocketHandle socket, std::string& inbox, const Deadline& deadline,
                           wire::OpenReply& reply) {
  wire::FrameType type;
  std::string payload;
  ReadStatus status = read_frame(socket, inbox, deadline, type, payload);
  if (status != ReadStatus::frame) return status;
  wire::Hello hello;
  if (type != wire::FrameType::hello || !wire::decode(payload, hello) ||
      hello.version != wire::kVersion) {
    return ReadStatus::broken;
  }
  status = read_frame(socket, inbox, deadline, type, payload);
  if (status != ReadStatus::frame) return status;
  if (type != wire::FrameType::open_reply || !wire::decode(payload, reply))
    return ReadStatus::broken;
  return ReadStatus::frame;
}

// Connects to the endpoint and logs on. The password goes to loopback
// addresses only: the endpoint rules refuse every other host.
Handle log_on(const char* operation, const Endpoint& endpoint, const wire::OpenRequest& logon) {
  const std::string partner = "partner '" + endpoint_text(endpoint) + "' not reached";
  std::string out;
  wire::append_frame(wire::Hello{}, out);
  if (!wire::append_frame(logon, out)) {
    return fail_open(operation, kKeyCommunication, "logon data too long for the partner");
  }
  const Deadline deadline(kOpenLimitMs);
  const SocketHandle socket = connect_within(endpoint.address, endpoint.port, deadline);
  if (socket == kNoSocket) return fail_open(operation, kKeyCommunication, partner);
  std::string inbox;
  wire::OpenReply reply;
  ReadStatus status = ReadStatus::broken;
  if (send_all(socket, out, deadline)) {
    status = read_open_reply(socket, inbox, deadline, reply);
  } else if (deadline.left_ms() == 0) {
    status = ReadStatus::timeout;  // the partner took nothing in time
  }
  if (status != ReadStatus::frame) {
    close_socket(socket);
    return fail_open(operation, kKeyCommunication,
                     status == ReadStatus::timeout ? partner : kReasonBroken);
  }
  if (reply.logon == wire::Logon::unreachable) {
    close_socket(socket);
    fail_open(operation, kKeyCommunication, reply.reason, reply.trace, reply.trace_lines);
    for (const std::string& line : reply.trace_lines) last_error().block += line + "\n";
    return 0;
  }
  if (reply.logon != wire::Logon::ok) {
    close_socket(socket);
    return fail_open(operation, kKeyLogon, reply.reason, reply.trace, reply.trace_lines);
  }
  set_library_faults(std::move(reply.library_faults));
  Connection& c = connections().emplace_back();
  c.open = true;
  c.socket = socket;
  c.inbox = std::move(inbox);
  c.descriptions = std::move(reply.descriptions);
  c.system = std::move(reply.system);
  return static_cast<Handle>(connections().size());
}

// ---- calls -----------------------------------------------------------------

wire::Value value_of(const Parameter& p) {
  wire::Value v;
  v.name = std::string(p.name);
  if (p.kind == wire::ValueKind::integer && p.length == 4 && p.value != nullptr) {
    v.kind = wire::ValueKind::integer;
    std::memcpy(&v.integer, p.value, 4);
    return v;
  }
  v.kind = p.kind == wire::ValueKind::chars ? wire::ValueKind::chars : wire::ValueKind::bytes;
  if (p.value != nullptr) v.bytes.assign(static_cast<const char*>(p.value), p.length);
  return v;
}

wire::TableRows rows_of(const TableParameter& t) {
  wire::TableRows rows;
  rows.name = std::string(t.name);
  rows.row_length = table_row_length(t.table);
  rows.row_count = table_row_count(t.table);
  rows.rows = std::string(table_rows(t.table));
  return rows;
}

// Puts a received value into the caller's buffer: characters blank-filled or
// cut to its width, an integer in the machine's order, raw bytes zero-filled.
void fill_importing(const Parameter& p, const wire::Value& v) {
  if (p.value == nullptr || p.length == 0) return;
  char* target = static_cast<char*>(p.value);
  std::string bytes = v.bytes;
  if (v.kind == wire::ValueKind::integer) {
    if (p.kind == wire::ValueKind::integer && p.length == 4) {
      std::memcpy(target, &v.integer, 4);
      return;
    }
    bytes = p.kind == wire::ValueKind::chars
                ? std::to_string(v.integer)
                : std::string(reinterpret_cast<const char*>(&v.integer), 4);
  } else if (p.kind == wire::ValueKind::integer) {
    return;  // no number to take
  }
  const char fill = p.kind == wire::ValueKind::chars ? ' ' : '\0';
  const std::size_t n = bytes.size() < p.length ? bytes.size() : p.length;
  std::memcpy(target, bytes.data(), n);
  std::memset(target + n, fill, p.length - n);
}

// The partner's layout of a table parameter of `function`, as its
// description gives it; null when it gave none.
const wire::TableDescription* partner_rows(const Connection& c, const std::string& function,
                                           std::string_view table) {
  for (const wire::FunctionDescription& d : c.descriptions) {
    if (d.function != function) continue;
    for (const wire::TableDescription& t : d.tables) {
      if (t.name == table) return &t;
    }
  }
  return nullptr;
}

// Rows into the caller's table: converted to the structure it installed
// for the table when the partner describes its rows, else as they are.
bool take_rows(const Connection& c, const TableParameter& t, const wire::TableRows& rows) {
  const std::vector<StructureField>* declared = structure_fields(t.type);
  const wire::TableDescription* partner = partner_rows(c, c.function, t.name);
  if (declared != nullptr && !declared->empty() && partner != nullptr &&
      partner->row_length == rows.row_length) {
    return table_append_converted(t.table, rows.rows, rows.row_count, *partner, *declared);
  }
  return table_append_rows(t.table, rows.rows, rows.row_length, rows.row_count);
}

bool take_answer(const Connection& c, const wire::CallAnswer& answer,
                 std::span<const Parameter> importing, std::span<const TableParameter> tables) {
  for (const TableParameter& t : tables) {
    for (const wire::TableRows& rows : answer.tables) {
      if (rows.name != t.name || !table_alive(t.table)) continue;
      if (!take_rows(c, t, rows)) return false;
    }
  }
  for (const Parameter& p : importing) {
    for (const wire::Value& v : answer.importing) {
      if (v.name == p.name) {
        fill_importing(p, v);
        break;
      }
    }
  }
  return true;
}

// A connection that broke, or answered bytes that do not decode: the record
// and the trace say so, then the error callback ends the program. Without a
// callback the operation fails with code 1.
int connection_broken(const char* operation, Connection* c) {
  if (c != nullptr) shut(*c, false);
  report(operation, kKeyCommunication, kReasonBroken);
  ErrorCallback callback = error_callback();
  if (callback != nullptr) callback(operation);
  return kFailure;
}

// A non-zero code the partner answered: the record, the trace, the name.
int call_failed(const char* operation, Connection& c, const wire::Outcome& outcome,
                char** exception) {
  const bool named = outcome.rc == kException || outcome.rc == kSystemException;
  const char* key = outcome.rc == kException ? kKeyApplication : kKeySystem;
  report(operation, key, outcome.reason, outcome.trace, outcome.trace_lines);
  if (named) last_error().exception = outcome.exception;
  c.exception = outcome.exception;
  if (exception != nullptr && named) *exception = c.exception.data();
  return outcome.rc;
}

int fail_call(const char* operation, const std::string& reason) {
  report(operation, kKeySystem, reason);
  return kFailure;
}

// Skips an answer nobody received; false when the connection broke.
bool skip_pending_answer(Connection& c) {
  if (!c.answer_pending) return true;
  wire::FrameType type;
  std::string payload;
  if (read_frame(c.socket, c.inbox, Deadline(), type, payload) != ReadStatus::frame) return false;
  c.answer_pending = false;
  return true;
}

DescribeStatus status_of(const wire::FunctionDescription& d) {
  if (d.found) return DescribeStatus::found;
  return d.refused() ? DescribeStatus::refused : DescribeStatus::not_found;
}

}  // namespace

const LastFailure& last_failure() {
  return last_error();
}

void set_error_callback(ErrorCallback callback) {
  error_callback() = callback;
}

void set_trace_file_enabled(bool enabled) {
  trace_file_enabled() = enabled;
}

Handle open_connection(const Partner& partner, const wire::OpenRequest& logon,
                       const char* operation) {
  Endpoint endpoint;
  std::string reason;
  const bool ok = partner.gateway
                      ? gateway_endpoint(partner.host, partner.service, endpoint, reason)
                      : server_endpoint(partner.host, partner.system_number, endpoint, reason);
  if (!ok) return fail_open(operation, kKeyCommunication, reason);
  return log_on(operation, endpoint, logon);
}

Handle open_destination(const char* connect_string, const char* destination_file) {
  constexpr const char* kOperation = "RfcOpenEx";
  ConnectString parsed;
  if (connect_string == nullptr || !parse_connect_string(connect_string, parsed) ||
      !parsed.has_destination) {
    return fail_open(kOperation, kKeyCommunication, "invalid connect string");
  }
  std::string ini;
  DestinationEntry entry;
  if (!read_destination_file(destination_file, ini) ||
      !find_destination(ini, parsed.destination, entry)) {
    return fail_open(kOperation, kKeyCommunication,
                     "destination " + parsed.destination + " not found in SapRfc.ini");
  }
  Endpoint endpoint;
  std::string reason;
  const bool ok =
      entry.gateway
          ? gateway_endpoint(entry.host.c_str(), entry.service.c_str(), endpoint, reason)
          : server_endpoint(entry.host.c_str(), leading_number(entry.sysnr), endpoint, reason);
  if (!ok) return fail_open(kOperation, kKeyCommunication, reason);
  const wire::OpenRequest logon{
      wire::OpenVia::rfc_open_ex, parsed.client, parsed.user, parsed.password, parsed.language,
      parsed.logon_check};
  return log_on(kOperation, endpoint, logon);
}

void close_connection(Handle handle) {
  if (handle != 0) {
    Connection* c = find_open(handle);
    if (c != nullptr) shut(*c, true);
    return;
  }
  for (Connection& c : connections()) shut(c, true);
}

bool connection_open(Handle handle) {
  return find_open(handle) != nullptr;
}

std::string system_of(Handle handle) {
  const Connection* c = find_open(handle);
  return c == nullptr ? std::string() : c->system;
}

int send_call(Handle handle, const char* function, std::span<const Parameter> exporting,
              std::span<const TableParameter> tables) {
  constexpr const char* kOperation = "RfcCall";
  Connection* c = find_open(handle);
  if (c == nullptr) return connection_broken(kOperation, nullptr);
  if (!skip_pending_answer(*c)) return connection_broken(kOperation, c);
  wire::FrameType type;
  std::string payload;
  wire::CallRequest request;
  request.function = function == nullptr ? std::string() : function;
  c->function = request.function;
  for (const Parameter& p : exporting) request.exporting.push_back(value_of(p));
  for (const TableParameter& t : tables) request.tables.push_back(rows_of(t));
  std::string out;
  if (!wire::append_frame(request, out)) {
    return fail_call(kOperation, request.function + ": call too large for the partner");
  }
  if (!send_all(c->socket, out)) return connection_broken(kOperation, c);
  wire::CallAccept accept;
  if (read_frame(c->socket, c->inbox, Deadline(), type, payload) != ReadStatus::frame ||
      type != wire::FrameType::accept || !wire::decode(payload, accept)) {
    return connection_broken(kOperation, c);
  }
  if (accept.outcome.rc != kOk) return call_failed(kOperation, *c, accept.outcome, nullptr);
  c->answer_pending = true;
  return kOk;
}

int receive_answer(Handle handle, std::span<const Parameter> importing,
                   std::span<const TableParameter> tables, char** exception) {
  constexpr const char* kOperation = "RfcReceive";
  Connection* c = find_open(handle);
  if (c == nullptr) return connection_broken(kOperation, nullptr);
  if (!c->answer_pending) return fail_call(kOperation, "no call waiting for its answer");
  c->answer_pending = false;
  wire::FrameType type;
  std::string payload;
  wire::CallAnswer answer;
  if (read_frame(c->socket, c->inbox, Deadline(), type, payload) != ReadStatus::frame ||
      type != wire::FrameType::answer || !wire::decode(payload, answer)) {
    return connection_broken(kOperation, c);
  }
  if (answer.outcome.rc != kOk) return call_failed(kOperation, *c, answer.outcome, exception);
  if (!take_answer(*c, answer, importing, tables)) return connection_broken(kOperation, c);
  return kOk;
}

DescribeStatus describe_function(Handle handle, const std::string& function,
                                 wire::FunctionDescription& description) {
  constexpr const char* kOperation = "RfcGetFunctionDesc";
  Connection* c = find_open(handle);
  if (c == nullptr) {
    connection_broken(kOperation, nullptr);
    return DescribeStatus::failed;
  }
  for (const wire::FunctionDescription& known : c->descriptions) {
    if (known.function == function) {
      description = known;
      return status_of(description);
    }
  }
  std::string out;
  if (!wire::append_frame(wire::DescribeRequest{function}, out)) {
    fail_call(kOperation, function + ": name too long for the partner");
    return DescribeStatus::failed;
  }
  wire::FrameType type;
  std::string payload;
  if (!skip_pending_answer(*c) || !send_all(c->socket, out) ||
      read_frame(c->socket, c->inbox, Deadline(), type, payload) != ReadStatus::frame ||
      type != wire::FrameType::description || !wire::decode(payload, description)) {
    connection_broken(kOperation, c);
    return DescribeStatus::failed;
  }
  return status_of(description);
}

}  // namespace standin
