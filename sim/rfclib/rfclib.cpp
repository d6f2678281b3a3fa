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
constexpr const char* kDestinationFile = "SapRfc.ini";

constexpr const char* kReasonBroken = "connection to partner broken";

struct Connection {
  bool open = false;
  SocketHandle socket = kNoSocket;
  std::string inbox;  // bytes received and not yet taken as frames
  bool answer_pending = false;
  std::string exception;                                // the name RfcReceive last handed out
  std::vector<wire::FunctionDescription> descriptions;  // sent with the open's reply
};

// Connection records live for the whole process (a deque never moves them),
// so that an exception name handed out stays where it is.
std::deque<Connection>& connections() {
  static std::deque<Connection> list;
  return list;
}

RfcErrorHandler& error_handler() {
  static RfcErrorHandler handler = nullptr;
  return handler;
}

LastFailure& last_error() {
  static LastFailure error;
  return error;
}

bool& trace_file_enabled() {
  static bool enabled = true;
  return enabled;
}

void copy_text(char* target, std::size_t size, std::string_view text) {
  const std::size_t n = text.size() < size ? text.size() : size - 1;
  std::memset(target, 0, size);
  std::memcpy(target, text.data(), n);
}

// Records a failure in the last-error record and the trace file.
void report(const char* operation, const char* key, const std::string& reason, wire::TraceMode mode,
            const std::vector<std::string>& lines) {
  last_error() = LastFailure{key, reason, std::string()};
  if (trace_file_enabled()) append_trace_block(operation, reason, mode, lines);
}

void report(const char* operation, const char* key, const std::string& reason) {
  report(operation, key, reason, wire::TraceMode::reason, {});
}

Connection* find_open(RfcHandle handle) {
  std::deque<Connection>& list = connections();
  if (handle == 0 || handle > list.size()) return nullptr;
  Connection& c = list[handle - 1];
  return c.open ? &c : nullptr;
}

void close_connection(Connection& c, bool say_goodbye) {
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

struct Logon {
  wire::OpenVia via;
  const char* client;
  const char* user;
  const char* password;
  const char* language;
};

std::string text_or_empty(const char* text) {
  return text == nullptr ? std::string() : text;
}

RfcHandle fail_open(const char* operation, const char* key, const std::string& reason,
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
RfcHandle open_connection(const char* operation, const Endpoint& endpoint, const Logon& logon) {
  const std::string partner = "partner '" + endpoint_text(endpoint) + "' not reached";
  wire::OpenRequest request{logon.via, text_or_empty(logon.client), text_or_empty(logon.user),
                            text_or_empty(logon.password), text_or_empty(logon.language)};
  std::string out;
  wire::append_frame(wire::Hello{}, out);
  if (!wire::append_frame(request, out)) {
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
  return static_cast<RfcHandle>(connections().size());
}

RfcHandle open_from_options(const ConnectionOptions* options, wire::OpenVia via,
                            const char* operation) {
  Endpoint endpoint;
  std::string reason;
  bool ok = false;
  if (options == nullptr || options->details == nullptr) {
    reason = "no partner host name given";
  } else if (options->mode == kRfcModeGateway) {
    const auto* g = static_cast<const GatewayOptions*>(options->details);
    ok = gateway_endpoint(g->gateway_host, g->gateway_service, endpoint, reason);
  } else {
    const auto* s = static_cast<const ServerOptions*>(options->details);
    ok = server_endpoint(s->host_name, s->system_number, endpoint, reason);
  }
  if (!ok) return fail_open(operation, kKeyCommunication, reason);
  const Logon logon{via, options->client, options->user, options->password, options->language};
  return open_connection(operation, endpoint, logon);
}

RfcHandle open_from_connect_string(const char* connect_string) {
  constexpr const char* kOperation = "RfcOpenEx";
  ConnectString parsed;
  if (connect_string == nullptr || !parse_connect_string(connect_string, parsed) ||
      !parsed.has_destination) {
    return fail_open(kOperation, kKeyCommunication, "invalid connect string");
  }
  std::string ini;
  DestinationEntry entry;
  if (!read_destination_file(kDestinationFile, ini) ||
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
  const Logon logon{wire::OpenVia::rfc_open_ex, parsed.client.c_str(), parsed.user.c_str(),
                    parsed.password.c_str(), parsed.language.c_str()};
  return open_connection(kOperation, endpoint, logon);
}

// ---- calls -----------------------------------------------------------------

std::string name_of(const char* name, unsigned length) {
  if (name == nullptr) return std::string();
  if (length == 0) return std::string(name);
  const void* nul = std::memchr(name, '\0', length);
  return std::string(name, nul == nullptr ? length : static_cast<const char*>(nul) - name);
}

wire::Value value_of(const RfcParameter& p) {
  wire::Value v;
  v.name = name_of(p.name, p.name_length);
  if (p.type == kRfcTypeInteger && p.value_length == 4 && p.value != nullptr) {
    v.kind = wire::ValueKind::integer;
    std::memcpy(&v.integer, p.value, 4);
    return v;
  }
  v.kind = p.type == kRfcTypeChar ? wire::ValueKind::chars : wire::ValueKind::bytes;
  if (p.value != nullptr) v.bytes.assign(static_cast<const char*>(p.value), p.value_length);
  return v;
}

wire::TableRows rows_of(const RfcTable& t) {
  wire::TableRows rows;
  rows.name = name_of(t.name, t.name_length);
  rows.row_length = table_row_length(t.table);
  rows.row_count = table_row_count(t.table);
  rows.rows = std::string(table_rows(t.table));
  return rows;
}

// Puts a received value into the caller's buffer: characters blank-filled or
// cut to its width, an integer in the machine's order, raw bytes zero-filled.
void fill_importing(const RfcParameter& p, const wire::Value& v) {
  if (p.value == nullptr || p.value_length == 0) return;
  char* target = static_cast<char*>(p.value);
  std::string bytes = v.bytes;
  if (v.kind == wire::ValueKind::integer) {
    if (p.type == kRfcTypeInteger && p.value_length == 4) {
      std::memcpy(target, &v.integer, 4);
      return;
    }
    bytes = p.type == kRfcTypeChar ? std::to_string(v.integer)
                                   : std::string(reinterpret_cast<const char*>(&v.integer), 4);
  } else if (p.type == kRfcTypeInteger) {
    return;  // no number to take
  }
  const char fill = p.type == kRfcTypeChar ? ' ' : '\0';
  const std::size_t n = bytes.size() < p.value_length ? bytes.size() : p.value_length;
  std::memcpy(target, bytes.data(), n);
  std::memset(target + n, fill, p.value_length - n);
}

bool take_answer(const wire::CallAnswer& answer, const RfcParameter* importing,
                 const RfcTable* tables) {
  for (const RfcTable* t = tables; t != nullptr && t->name != nullptr; ++t) {
    const std::string name = name_of(t->name, t->name_length);
    for (const wire::TableRows& rows : answer.tables) {
      if (rows.name != name || !table_alive(t->table)) continue;
      if (!table_append_rows(t->table, rows.rows, rows.row_length, rows.row_count)) return false;
    }
  }
  for (const RfcParameter* p = importing; p != nullptr && p->name != nullptr; ++p) {
    const std::string name = name_of(p->name, p->name_length);
    for (const wire::Value& v : answer.importing) {
      if (v.name == name) {
        fill_importing(*p, v);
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
  if (c != nullptr) close_connection(*c, false);
  report(operation, kKeyCommunication, kReasonBroken);
  RfcErrorHandler handler = error_handler();
  if (handler != nullptr) handler(operation);
  return kRfcFailure;
}

// A non-zero code the partner answered: the record, the trace, the name.
int call_failed(const char* operation, Connection& c, const wire::Outcome& outcome,
                char** exception) {
  const char* key = outcome.rc == kRfcException ? kKeyApplication : kKeySystem;
  report(operation, key, outcome.reason, outcome.trace, outcome.trace_lines);
  if (outcome.rc == kRfcException || outcome.rc == kRfcSystemException) {
    last_error().exception = outcome.exception;
  }
  c.exception = outcome.exception;
  if (exception != nullptr && (outcome.rc == kRfcException || outcome.rc == kRfcSystemException)) {
    *exception = c.exception.data();
  }
  return outcome.rc;
}

int fail_call(const char* operation, const std::string& reason) {
  report(operation, kKeySystem, reason);
  return kRfcFailure;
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

}  // namespace

void RfcEnvironment(const RfcEnvironmentRecord* environment) {
  if (environment != nullptr) error_handler() = environment->error_handler;
}

RfcHandle RfcOpen(const ConnectionOptions* options) {
  return open_from_options(options, wire::OpenVia::rfc_open, "RfcOpen");
}

RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error) {
  const RfcHandle handle = open_from_connect_string(connect_string);
  if (handle == 0 && error != nullptr) RfcLastError(error);
  return handle;
}

int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
            const RfcTable* tables) {
  constexpr const char* kOperation = "RfcCall";
  Connection* c = find_open(handle);
  if (c == nullptr) return connection_broken(kOperation, nullptr);
  if (!skip_pending_answer(*c)) return connection_broken(kOperation, c);
  wire::FrameType type;
  std::string payload;
  wire::CallRequest request;
  request.function = function == nullptr ? std::string() : function;
  for (const RfcParameter* p = exporting; p != nullptr && p->name != nullptr; ++p) {
    request.exporting.push_back(value_of(*p));
  }
  for (const RfcTable* t = tables; t != nullptr && t->name != nullptr; ++t) {
    request.tables.push_back(rows_of(*t));
  }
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
  if (accept.outcome.rc != kRfcOk) return call_failed(kOperation, *c, accept.outcome, nullptr);
  c->answer_pending = true;
  return kRfcOk;
}

int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
               char** exception) {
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
  if (answer.outcome.rc != kRfcOk) return call_failed(kOperation, *c, answer.outcome, exception);
  if (!take_answer(answer, importing, tables)) return connection_broken(kOperation, c);
  return kRfcOk;
}

void RfcLastError(RfcErrorInfo* error) {
  if (error == nullptr) return;
  copy_text(error->key, sizeof error->key, last_error().key);
  copy_text(error->status, sizeof error->status, "");
  copy_text(error->message, sizeof error->message, last_error().message);
  copy_text(error->internal_status, sizeof error->internal_status, "");
}

void RfcClose(RfcHandle handle) {
  if (handle != 0) {
    Connection* c = find_open(handle);
    if (c != nullptr) close_connection(*c, true);
    return;
  }
  for (Connection& c : connections()) close_connection(c, true);
}

void set_trace_file_enabled(bool enabled) {
  trace_file_enabled() = enabled;
}

const LastFailure& last_failure() {
  return last_error();
}

RfcHandle open_with_options(const ConnectionOptions* options, wire::OpenVia via,
                            const char* operation) {
  return open_from_options(options, via, operation);
}

bool connection_open(RfcHandle handle) {
  return find_open(handle) != nullptr;
}

DescribeStatus describe_function(RfcHandle handle, const std::string& function,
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
      return description.found ? DescribeStatus::found : DescribeStatus::not_found;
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
  return description.found ? DescribeStatus::found : DescribeStatus::not_found;
}

}  // namespace standin
