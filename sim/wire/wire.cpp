#include "sim/wire/wire.h"

namespace wire {

namespace {

constexpr std::string_view kMagic = "VXRF";

// ---- writing -------------------------------------------------------------

struct Writer {
  std::string body;
  bool ok = true;

  void u8(std::uint8_t v) { body.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void count(std::size_t n, std::uint32_t limit) {
    if (n > limit) ok = false;
    u32(static_cast<std::uint32_t>(n));
  }
  void text(std::string_view s) {
    count(s.size(), kMaxTextLength);
    body.append(s);
  }
  void texts(const std::vector<std::string>& list) {
    count(list.size(), kMaxLines);
    for (const std::string& s : list) text(s);
  }
};

void write_outcome(Writer& w, const Outcome& o) {
  w.i32(o.rc);
  w.text(o.exception);
  w.text(o.reason);
  w.u8(static_cast<std::uint8_t>(o.trace));
  w.texts(o.trace_lines);
}

void write_values(Writer& w, const std::vector<Value>& values) {
  w.count(values.size(), kMaxValues);
  for (const Value& v : values) {
    w.text(v.name);
    w.u8(static_cast<std::uint8_t>(v.kind));
    if (v.kind == ValueKind::integer) {
      w.i32(v.integer);
    } else {
      w.text(v.bytes);
    }
  }
}

void write_tables(Writer& w, const std::vector<TableRows>& tables) {
  w.count(tables.size(), kMaxTables);
  for (const TableRows& t : tables) {
    w.text(t.name);
    w.count(t.row_length, kMaxRowLength);
    w.count(t.row_count, kMaxRows);
    if (t.rows.size() != static_cast<std::size_t>(t.row_length) * t.row_count) w.ok = false;
    w.body.append(t.rows);
  }
}

// What a reader of descriptions checks: an integer is 4 bytes long, a row
// field lies within its row, a parameter is no longer than a value may be.
bool valid_shape(ValueKind kind, std::uint32_t length) {
  return kind != ValueKind::integer || length == 4;
}

bool valid_field(const FieldDescription& f, std::uint32_t row_length) {
  return valid_shape(f.kind, f.length) && f.offset <= row_length &&
         f.length <= row_length - f.offset;
}

bool valid_parameter(const ParameterDescription& p) {
  return valid_shape(p.kind, p.length) && p.length <= kMaxTextLength;
}

// The first byte of a description: 0 not found, 1 found, 2 refused (the
// key and the message follow the name).
constexpr std::uint8_t kNotFound = 0;
constexpr std::uint8_t kFound = 1;
constexpr std::uint8_t kRefused = 2;

void write_description(Writer& w, const FunctionDescription& d) {
  w.u8(d.found ? kFound : d.refused() ? kRefused : kNotFound);
  w.text(d.function);
  if (!d.found && (!d.parameters.empty() || !d.tables.empty())) w.ok = false;
  if (d.found && d.refused()) w.ok = false;
  if (d.refused()) {
    w.text(d.refusal_key);
    w.text(d.refusal_message);
  }
  w.count(d.parameters.size(), kMaxValues);
  for (const ParameterDescription& p : d.parameters) {
    if (!valid_parameter(p)) w.ok = false;
    w.text(p.name);
    w.u8(static_cast<std::uint8_t>(p.direction));
    w.u8(static_cast<std::uint8_t>(p.kind));
    w.u32(p.length);
  }
  w.count(d.tables.size(), kMaxTables);
  for (const TableDescription& t : d.tables) {
    w.text(t.name);
    w.count(t.row_length, kMaxRowLength);
    w.count(t.fields.size(), kMaxFields);
    for (const FieldDescription& f : t.fields) {
      if (!valid_field(f, t.row_length)) w.ok = false;
      w.text(f.name);
      w.u8(static_cast<std::uint8_t>(f.kind));
      w.u32(f.length);
      w.u32(f.offset);
    }
  }
}

bool finish(FrameType type, Writer& w, std::string& out) {
  const std::size_t body_length = w.body.size() + 1;
  if (!w.ok || body_length > kMaxBodyLength) return false;
  Writer prefix;
  prefix.u32(static_cast<std::uint32_t>(body_length));
  prefix.u8(static_cast<std::uint8_t>(type));
  out.append(prefix.body);
  out.append(w.body);
  return true;
}

// ---- reading -------------------------------------------------------------

struct Reader {
  std::string_view rest;
  bool ok = true;

  bool take(std::size_t n, std::string_view& part) {
    if (!ok || rest.size() < n) {
      ok = false;
      return false;
    }
    part = rest.substr(0, n);
    rest.remove_prefix(n);
    return true;
  }
  std::uint8_t u8() {
    std::string_view p;
    if (!take(1, p)) return 0;
    return static_cast<std::uint8_t>(p[0]);
  }
  std::uint16_t u16() {
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>((hi << 8) | u8());
  }
  std::uint32_t u32() {
    const std::uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // A count within `limit` whose items, each at least `min_item` bytes, can
  // still be in the rest of the payload.
  std::uint32_t count(std::uint32_t limit, std::size_t min_item) {
    const std::uint32_t n = u32();
    if (!ok) return 0;
    if (n > limit || (min_item > 0 && n > rest.size() / min_item)) {
      ok = false;
      return 0;
    }
    return n;
  }
  void text(std::string& s) {
    const std::uint32_t n = count(kMaxTextLength, 1);
    std::string_view p;
    if (take(n, p)) s.assign(p);
  }
  void texts(std::vector<std::string>& list) {
    const std::uint32_t n = count(kMaxLines, 4);
    list.clear();
    list.reserve(n);
    for (std::uint32_t i = 0; ok && i < n; ++i) {
      list.emplace_back();
      text(list.back());
    }
  }
  bool done() const { return ok && rest.empty(); }
};

void read_outcome(Reader& r, Outcome& o) {
  o.rc = r.i32();
  r.text(o.exception);
  r.text(o.reason);
  const std::uint8_t trace = r.u8();
  if (trace > static_cast<std::uint8_t>(TraceMode::none)) r.ok = false;
  o.trace = static_cast<TraceMode>(trace);
  r.texts(o.trace_lines);
}

bool known_kind(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(ValueKind::chars) ||
         kind == static_cast<std::uint8_t>(ValueKind::bytes) ||
         kind == static_cast<std::uint8_t>(ValueKind::integer);
}

void read_values(Reader& r, std::vector<Value>& values) {
  // A value is at least its name's length, a kind byte and 4 bytes.
  const std::uint32_t n = r.count(kMaxValues, 9);
  values.clear();
  values.reserve(n);
  for (std::uint32_t i = 0; r.ok && i < n; ++i) {
    Value& v = values.emplace_back();
    r.text(v.name);
    const std::uint8_t kind = r.u8();
    if (!known_kind(kind)) r.ok = false;
    v.kind = static_cast<ValueKind>(kind);
    if (v.kind == ValueKind::integer) {
      v.integer = r.i32();
    } else {
      r.text(v.bytes);
    }
  }
}

void read_tables(Reader& r, std::vector<TableRows>& tables) {
  // A table is at least its name's length, its row length and its row count.
  const std::uint32_t n = r.count(kMaxTables, 12);
  tables.clear();
  tables.reserve(n);
  for (std::uint32_t i = 0; r.ok && i < n; ++i) {
    TableRows& t = tables.emplace_back();
    r.text(t.name);
    t.row_length = r.count(kMaxRowLength, 0);
    t.row_count = r.count(kMaxRows, 0);
    if (!r.ok) return;
    if (t.row_count > 0 && t.row_length == 0) {
      r.ok = false;
      return;
    }
    const std::uint64_t bytes = static_cast<std::uint64_t>(t.row_length) * t.row_count;
    if (bytes > r.rest.size()) {
      r.ok = false;
      return;
    }
    std::string_view p;
    if (r.take(static_cast<std::size_t>(bytes), p)) t.rows.assign(p);
  }
}

ValueKind read_kind(Reader& r) {
  const std::uint8_t kind = r.u8();
  if (!known_kind(kind)) r.ok = false;
  return static_cast<ValueKind>(kind);
}

void read_parameters(Reader& r, std::vector<ParameterDescription>& parameters) {
  // A parameter is at least its name's length, two code bytes and its length.
  const std::uint32_t n = r.count(kMaxValues, 10);
  parameters.clear();
  parameters.reserve(n);
  for (std::uint32_t i = 0; r.ok && i < n; ++i) {
    ParameterDescription& p = parameters.emplace_back();
    r.text(p.name);
    const std::uint8_t direction = r.u8();
    if (direction > static_cast<std::uint8_t>(Direction::received)) r.ok = false;
    p.direction = static_cast<Direction>(direction);
    p.kind = read_kind(r);
    p.length = r.u32();
    if (r.ok && !valid_parameter(p)) r.ok = false;
  }
}

void read_table_descriptions(Reader& r, std::vector<TableDescription>& tables) {
  // A table is at least its name's length, its row length and its field count.
  const std::uint32_t n = r.count(kMaxTables, 12);
  tables.clear();
  tables.reserve(n);
  for (std::uint32_t i = 0; r.ok && i < n; ++i) {
    TableDescription& t = tables.emplace_back();
    r.text(t.name);
    t.row_length = r.count(kMaxRowLength, 0);
    // A field is at least its name's length, a kind byte, length and offset.
    const std::uint32_t fields = r.count(kMaxFields, 13);
    t.fields.reserve(fields);
    for (std::uint32_t k = 0; r.ok && k < fields; ++k) {
      FieldDescription& f = t.fields.emplace_back();
      r.text(f.name);
      f.kind = read_kind(r);
      f.length = r.u32();
      f.offset = r.u32();
      if (r.ok && !valid_field(f, t.row_length)) r.ok = false;
    }
  }
}

bool known_type(std::uint8_t type) {
  return type >= static_cast<std::uint8_t>(FrameType::hello) &&
         type <= static_cast<std::uint8_t>(FrameType::description);
}

// One description as a description frame or an open reply holds it.
bool read_description(Reader& r, FunctionDescription& description) {
  const std::uint8_t found = r.u8();
  if (found > kRefused) return false;
  description.found = found == kFound;
  r.text(description.function);
  description.refusal_key.clear();
  description.refusal_message.clear();
  if (found == kRefused) {
    r.text(description.refusal_key);
    r.text(description.refusal_message);
    if (r.ok && description.refusal_key.empty()) return false;
  }
  read_parameters(r, description.parameters);
  read_table_descriptions(r, description.tables);
  return description.found || (description.parameters.empty() && description.tables.empty());
}

}  // namespace

// ---- frames ----------------------------------------------------------------

bool append_frame(const Hello& hello, std::string& out) {
  Writer w;
  w.body.append(kMagic);
  w.u16(hello.version);
  return finish(FrameType::hello, w, out);
}

bool append_frame(const OpenRequest& request, std::string& out) {
  Writer w;
  w.u8(static_cast<std::uint8_t>(request.via));
  w.text(request.client);
  w.text(request.user);
  w.text(request.password);
  w.text(request.language);
  w.u8(request.logon_check ? 1 : 0);
  return finish(FrameType::open_request, w, out);
}

bool append_frame(const OpenReply& reply, std::string& out) {
  Writer w;
  w.u8(static_cast<std::uint8_t>(reply.logon));
  w.text(reply.reason);
  w.u8(static_cast<std::uint8_t>(reply.trace));
  w.texts(reply.trace_lines);
  w.texts(reply.library_faults);
  w.text(reply.system);
  // The descriptions follow only when there are any: the reply to a
  // refused open has none.
  if (!reply.descriptions.empty()) {
    w.count(reply.descriptions.size(), kMaxTables);
    for (const FunctionDescription& d : reply.descriptions) write_description(w, d);
  }
  return finish(FrameType::open_reply, w, out);
}

bool append_frame(const CallRequest& request, std::string& out) {
  Writer w;
  w.text(request.function);
  write_values(w, request.exporting);
  write_tables(w, request.tables);
  return finish(FrameType::call, w, out);
}

bool append_frame(const CallAccept& accept, std::string& out) {
  Writer w;
  write_outcome(w, accept.outcome);
  return finish(FrameType::accept, w, out);
}

bool append_frame(const CallAnswer& answer, std::string& out) {
  Writer w;
  write_outcome(w, answer.outcome);
  write_values(w, answer.importing);
  write_tables(w, answer.tables);
  return finish(FrameType::answer, w, out);
}

bool append_frame(const DescribeRequest& request, std::string& out) {
  Writer w;
  w.text(request.function);
  return finish(FrameType::describe, w, out);
}

bool append_frame(const FunctionDescription& description, std::string& out) {
  Writer w;
  write_description(w, description);
  return finish(FrameType::description, w, out);
}

void append_close_frame(std::string& out) {
  Writer w;
  finish(FrameType::close, w, out);
}

FrameStatus peek_frame(std::string_view buffer, FrameView& frame) {
  if (buffer.size() < kLengthPrefix) return FrameStatus::incomplete;
  Reader r{buffer.substr(0, kLengthPrefix)};
  const std::uint32_t body_length = r.u32();
  if (body_length == 0 || body_length > kMaxBodyLength) return FrameStatus::malformed;
  if (buffer.size() == kLengthPrefix) return FrameStatus::incomplete;
  const auto type = static_cast<std::uint8_t>(buffer[kLengthPrefix]);
  if (!known_type(type)) return FrameStatus::malformed;
  if (buffer.size() - kLengthPrefix < body_length) return FrameStatus::incomplete;
  frame.type = static_cast<FrameType>(type);
  frame.payload = buffer.substr(kLengthPrefix + 1, body_length - 1);
  frame.size = kLengthPrefix + body_length;
  return FrameStatus::complete;
}

bool decode(std::string_view payload, Hello& hello) {
  Reader r{payload};
  std::string_view magic;
  if (!r.take(kMagic.size(), magic) || magic != kMagic) return false;
  hello.version = r.u16();
  return r.done();
}

bool decode(std::string_view payload, OpenRequest& request) {
  Reader r{payload};
  const std::uint8_t via = r.u8();
  if (via > static_cast<std::uint8_t>(OpenVia::rfc_open_connection)) return false;
  request.via = static_cast<OpenVia>(via);
  r.text(request.client);
  r.text(request.user);
  r.text(request.password);
  r.text(request.language);
  const std::uint8_t logon_check = r.u8();
  if (logon_check > 1) return false;
  request.logon_check = logon_check == 1;
  return r.done();
}

bool decode(std::string_view payload, OpenReply& reply) {
  Reader r{payload};
  const std::uint8_t logon = r.u8();
  if (logon > static_cast<std::uint8_t>(Logon::unreachable)) return false;
  reply.logon = static_cast<Logon>(logon);
  r.text(reply.reason);
  const std::uint8_t trace = r.u8();
  if (trace > static_cast<std::uint8_t>(TraceMode::none)) return false;
  reply.trace = static_cast<TraceMode>(trace);
  r.texts(reply.trace_lines);
  r.texts(reply.library_faults);
  r.text(reply.system);
  if (r.rest.empty()) return r.ok;
  // A description is at least its flag, its name's length and two counts.
  const std::uint32_t n = r.count(kMaxTables, 13);
  if (n == 0) return false;  // an empty list is never written
  reply.descriptions.resize(n);
  for (FunctionDescription& d : reply.descriptions) {
    if (!read_description(r, d)) return false;
  }
  return r.done();
}

bool decode(std::string_view payload, CallRequest& request) {
  Reader r{payload};
  r.text(request.function);
  read_values(r, request.exporting);
  read_tables(r, request.tables);
  return r.done();
}

bool decode(std::string_view payload, CallAccept& accept) {
  Reader r{payload};
  read_outcome(r, accept.outcome);
  return r.done();
}

bool decode(std::string_view payload, CallAnswer& answer) {
  Reader r{payload};
  read_outcome(r, answer.outcome);
  read_values(r, answer.importing);
  read_tables(r, answer.tables);
  return r.done();
}

bool decode(std::string_view payload, DescribeRequest& request) {
  Reader r{payload};
  r.text(request.function);
  return r.done();
}

bool decode(std::string_view payload, FunctionDescription& description) {
  Reader r{payload};
  return read_description(r, description) && r.done();
}

bool decode_close(std::string_view payload) {
  return payload.empty();
}

std::string_view garbage_bytes() {
  // A length prefix far above the limit: no reader waits for more.
  static constexpr char kGarbage[] = "\xff\xff\xff\xf0garbage, not a frame";
  return std::string_view(kGarbage, sizeof kGarbage - 1);
}

}  // namespace wire
