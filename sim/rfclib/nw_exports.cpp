// The NetWeaver stand-in's exports (libsapnwrfc.so, sapnwrfc.dll): the
// NetWeaver interface as an adapter over the core. A connection is a core
// connection opened as RfcOpenConnection; a function's description comes
// from the partner (a describe frame) and is kept once for the process;
// RfcInvoke is the core's send_call() and receive_answer() with the
// container's values, over tables of the library's own. The stand-in writes
// no trace file and installs no error callback in the core: every failure
// comes back as a return code and the error record.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "sim/rfclib/cp1252.h"
#include "sim/rfclib/endpoint.h"
#include "sim/rfclib/nw_abi.h"
#include "sim/rfclib/nw_data.h"
#include "sim/rfclib/standin.h"
#include "sim/rfclib/tables.h"

namespace standin {

struct nw::Connection {
  Handle core = 0;
  bool open = false;
};

// A description handed out: it stays valid for the life of the process.
// The library keeps one per function, as a repository of the interfaces it
// has looked up, whichever connection looked it up first.
struct nw::FunctionDesc {
  std::shared_ptr<const NwInterface> shape;
};

namespace {

constexpr const char16_t kVersionText[] = u"7500.0.12 (7.50 patch level 12, stand-in)";

// ---- texts and the error record ------------------------------------------------

std::u16string_view text_view(const nw::SapUc* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// A NUL-terminated name or value as Windows-1252; false when it has a
// character outside it.
bool bytes_of(const nw::SapUc* text, std::string& bytes) {
  return cp1252_of_utf16(text_view(text), bytes);
}

template <std::size_t N>
void put_text(nw::SapUc (&target)[N], std::string_view bytes) {
  const std::u16string text = utf16_of_cp1252(bytes);
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, target);
  std::fill(target + n, target + N, u'\0');
}

const char* code_name(nw::Rc code) {
  switch (code) {
    case nw::kOk:
      return "RFC_OK";
    case nw::kCommunicationFailure:
      return "RFC_COMMUNICATION_FAILURE";
    case nw::kLogonFailure:
      return "RFC_LOGON_FAILURE";
    case nw::kAbapRuntimeFailure:
      return "RFC_ABAP_RUNTIME_FAILURE";
    case nw::kAbapMessage:
      return "RFC_ABAP_MESSAGE";
    case nw::kAbapException:
      return "RFC_ABAP_EXCEPTION";
    case nw::kInvalidHandle:
      return "RFC_INVALID_HANDLE";
    case nw::kNotFound:
      return "RFC_NOT_FOUND";
    case nw::kInvalidParameter:
      return "RFC_INVALID_PARAMETER";
    case nw::kConversionFailure:
      return "RFC_CONVERSION_FAILURE";
    case nw::kBufferTooSmall:
      return "RFC_BUFFER_TOO_SMALL";
    case nw::kTableMoveEof:
      return "RFC_TABLE_MOVE_EOF";
    default:
      return "RFC_UNKNOWN_ERROR";
  }
}

// Success sets the code and leaves empty texts: the record of a call that
// went through is cleared, not rewritten whole, since every field access
// passes one.
nw::Rc succeed(nw::ErrorInfo* error) {
  if (error == nullptr) return nw::kOk;
  error->code = nw::kOk;
  error->group = nw::kGroupOk;
  error->key[0] = u'\0';
  error->message[0] = u'\0';
  return nw::kOk;
}

nw::Rc report_failure(nw::ErrorInfo* error, const NwFailure& f) {
  if (error == nullptr) return f.code;
  std::memset(error, 0, sizeof *error);
  error->code = f.code;
  error->group = f.group;
  put_text(error->key, f.key.empty() ? code_name(f.code) : f.key);
  put_text(error->message, nw_message_text(f.message));
  put_text(error->abap_msg_class, f.abap_class);
  put_text(error->abap_msg_type, f.abap_type);
  put_text(error->abap_msg_number, f.abap_number);
  put_text(error->abap_msg_v1, f.abap_v1);
  return f.code;
}

inline nw::Rc report(nw::ErrorInfo* error, const NwFailure& f) {
  return f.code == nw::kOk ? succeed(error) : report_failure(error, f);
}

NwFailure failure(nw::Rc code, std::string message) {
  return NwFailure{code, nw::kExternalRuntimeFailure, std::string(), std::move(message)};
}

NwFailure invalid_handle(const char* what) {
  return failure(nw::kInvalidHandle, std::string("invalid ") + what + " handle");
}

// ---- connections -----------------------------------------------------------------

// Every connection record handed out, for the life of the process (a deque
// never moves them), and the set of their addresses for telling a handle
// of ours from anything else without going through them all.
struct Connections {
  std::deque<nw::Connection> records;
  std::unordered_set<const nw::Connection*> handed_out;
};

Connections& connections() {
  static Connections all;
  return all;
}

// The open connection behind a handle; null for anything else.
nw::Connection* live_connection(nw::ConnectionHandle handle) {
  if (connections().handed_out.count(handle) == 0) return nullptr;
  return handle->open && connection_open(handle->core) ? handle : nullptr;
}

// The descriptions handed out, by system and function name (a map never
// moves its values) and by those names in UTF-16 as they are asked for,
// and the set of their addresses.
struct Repository {
  std::map<std::string, nw::FunctionDesc> by_name;
  std::map<std::u16string, nw::FunctionDesc*, std::less<>> by_utf16_name;
  std::unordered_set<const nw::FunctionDesc*> handed_out;
};

Repository& repository() {
  static Repository descriptions;
  return descriptions;
}

void shut(nw::Connection& c) {
  if (c.open) close_connection(c.core);
  c.open = false;
}

// The core is set up once: no trace file, no error callback.
void prepare_core() {
  static const bool prepared = [] {
    set_trace_file_enabled(false);
    set_error_callback(nullptr);
    return true;
  }();
  (void)prepared;
}

// A name as given against a name in ASCII lower case, whatever the case
// of its ASCII letters.
bool same_name(std::u16string_view given, std::string_view lower) {
  if (given.size() != lower.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const char16_t u = given[i];
    const char16_t lowered = u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u - u'A' + u'a') : u;
    if (lowered != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

bool in_cp1252(std::u16string_view text) {
  char byte = 0;
  for (const char16_t unit : text) {
    if (!cp1252_byte_of(unit, byte)) return false;
  }
  return true;
}

// The connection parameters as given, found by their names in lower case.
// Names the stand-in does not use (saprouter, r3name, group, trace, ...)
// are accepted.
class OpenParameters {
 public:
  void add(std::u16string_view name, std::u16string_view value) {
    entries_.push_back({name, value});
  }

  // The value of `name` given in any case: of names that differ in case
  // only, the one first in the order of their characters; of a name given
  // twice, the later value.
  const std::string* find(std::string_view name) {
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
      if (same_name(e.name, name) && (best == nullptr || e.name <= best->name)) best = &e;
    }
    if (best == nullptr) return nullptr;
    std::string& value = values_.emplace_back();
    cp1252_of_utf16(best->value, value);  // checked as it was added
    return &value;
  }
  const char* text(std::string_view name) {
    const std::string* v = find(name);
    return v == nullptr ? "" : v->c_str();
  }

 private:
  struct Entry {
    std::u16string_view name;
    std::u16string_view value;
  };
  std::vector<Entry> entries_;
  std::deque<std::string> values_;  // those found, in Windows-1252
};

bool read_parameters(const nw::ConnectionParameter* list, unsigned count, OpenParameters& out,
                     NwFailure& result) {
  if (count > 0 && list == nullptr) {
    result = failure(nw::kInvalidParameter, "no connection parameters given");
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    const std::u16string_view name = text_view(list[i].name);
    const std::u16string_view value = text_view(list[i].value);
    if (!in_cp1252(name) || !in_cp1252(value)) {
      std::string shown;  // as far as it converts
      cp1252_of_utf16(name, shown);
      result = failure(nw::kInvalidParameter,
                       "connection parameter " + shown + " has a character outside Windows-1252");
      return false;
    }
    out.add(name, value);
  }
  return true;
}

NwFailure open_failure() {
  const LastFailure& f = last_failure();
  if (f.key == kKeyLogon) {
    return NwFailure{nw::kLogonFailure, nw::kLogonFailureGroup, std::string(), f.message};
  }
  // A partner that reported its block of lines: the block is the message,
  // which the record holds in SAP's shape (nw_message_text).
  return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                   f.block.empty() ? f.message : f.block};
}

// ashost + sysnr: the application server on port 3300 + sysnr, as the core
// opens mode 0. mshost + msserv: the stand-in has no message server; it
// reaches the system as the core reaches a gateway (msserv a port number
// or sapgwNN), so that a scenario's endpoint serves both ways.
nw::Connection* open_with(OpenParameters& p, NwFailure& result) {
  const std::string* ashost = p.find("ashost");
  const std::string* mshost = p.find("mshost");
  Partner partner;
  if (ashost != nullptr) {
    const std::string* sysnr = p.find("sysnr");
    if (sysnr == nullptr) {
      result = failure(nw::kInvalidParameter, "Parameter SYSNR is missing");
      return nullptr;
    }
    partner = Partner{false, ashost->c_str(), std::min(leading_number(*sysnr), 1000LL), nullptr};
  } else if (mshost != nullptr) {
    partner = Partner{true, mshost->c_str(), 0, p.text("msserv")};
  } else {
    result = failure(nw::kInvalidParameter, "Parameter ASHOST or MSHOST is missing");
    return nullptr;
  }
  const wire::OpenRequest logon{wire::OpenVia::rfc_open_connection, p.text("client"),
                                p.text("user"), p.text("passwd"), p.text("lang")};
  const Handle core = open_connection(partner, logon, "RfcOpenConnection");
  if (core == 0) {
    result = open_failure();
    return nullptr;
  }
  nw::Connection& c = connections().records.emplace_back();
  connections().handed_out.insert(&c);
  c.core = core;
  c.open = true;
  return &c;
}

// ---- calls -------------------------------------------------------------------------

// How a failed core call shows: an ABAP exception, an ABAP message, a
// failure of the connection (which is then closed), or a failure the
// partner answered on a connection that stays open (code 1 and the classic
// codes NetWeaver has no counterpart for), which is no communication failure.
NwFailure call_failure(nw::Connection& c, int rc) {
  const LastFailure& f = last_failure();
  switch (rc) {
    case kException:
      return NwFailure{nw::kAbapException, nw::kAbapApplicationFailure, f.exception, f.message};
    case kSystemException:
      return NwFailure{nw::kAbapMessage, nw::kAbapRuntimeFailureGroup, f.exception, f.message};
    case kFailure:
      if (f.key == std::string_view(kKeyCommunication)) {
        shut(c);
        return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                         f.message};
      }
      [[fallthrough]];
    default:
      return NwFailure{nw::kUnknownError, nw::kExternalRuntimeFailure, std::string(), f.message};
  }
}

// The function's scalar parameters going one way, pointing into its record.
std::vector<Parameter> parameter_list(NwFunction& function, wire::Direction direction) {
  std::vector<Parameter> list;
  const auto& described = function.shape->description->parameters;
  const auto& fields = function.shape->parameters.fields;
  list.reserve(described.size());
  for (std::size_t i = 0; i < described.size(); ++i) {
    if (described[i].direction != direction) continue;
    const NwField& f = fields[i];
    list.push_back({f.name, f.kind, function.bytes.data() + f.offset, f.length});
  }
  return list;
}

// The table's rows into a core table: all at once, or as many as it takes
// one by one when they do not fit together.
void append_core_rows(Table* core, const NwTable& table) {
  const auto width = static_cast<unsigned>(table.width());
  const auto count = static_cast<unsigned>(table.count);
  if (table_append_rows(core, table.bytes, width, count)) return;
  for (unsigned i = 0; i < count; ++i) {
    table_append_rows(core, std::string_view(table.bytes).substr(std::size_t{i} * width, width),
                      width, 1);
  }
}

// The core tables of one invoke, deleted with it.
class CoreTables {
 public:
  explicit CoreTables(NwFunction& function, bool with_rows) {
    handles_.reserve(function.tables.size());
    list_.reserve(function.tables.size());
    for (const NwTable& t : function.tables) {
      const std::string& name = t.description->name;
      Table* table = create_table(name.c_str(), std::max(1u, t.description->row_length));
      handles_.push_back(table);
      if (with_rows && table != nullptr) append_core_rows(table, t);
      list_.push_back({name, table});
    }
  }
  ~CoreTables() {
    for (Table* t : handles_) delete_table(t);
  }
  CoreTables(const CoreTables&) = delete;
  CoreTables& operator=(const CoreTables&) = delete;

  bool complete() const {
    return std::find(handles_.begin(), handles_.end(), nullptr) == handles_.end();
  }
  const std::vector<TableParameter>& list() const { return list_; }
  Table* at(std::size_t i) const { return handles_[i]; }

 private:
  std::vector<Table*> handles_;
  std::vector<TableParameter> list_;
};

NwFailure invoke(nw::Connection& c, NwFunction& function) {
  const std::string& name = function.shape->description->function;
  const std::vector<Parameter> exporting = parameter_list(function, wire::Direction::sent);
  const std::vector<Parameter> importing = parameter_list(function, wire::Direction::received);
  const CoreTables sent(function, true);
  const CoreTables received(function, false);
  if (!sent.complete() || !received.complete()) {
    return failure(nw::kMemoryInsufficient, "no memory for the tables of " + name);
  }
  int rc = send_call(c.core, name.c_str(), exporting, sent.list());
  char* exception = nullptr;
  if (rc == kOk) rc = receive_answer(c.core, importing, received.list(), &exception);
  if (rc != kOk) return call_failure(c, rc);
  for (std::size_t i = 0; i < function.tables.size(); ++i) {
    // A table of rows of length 0 has a core table of 1-byte rows: it
    // takes none of them.
    replace_rows(function.tables[i], table_rows(received.at(i)), table_row_count(received.at(i)));
  }
  return nw_ok();
}

// A description is kept per system, as the library keeps a repository for
// each system ID, under the system's name and the function's name.
std::string repository_key(const std::string& system, std::string_view function) {
  std::string key = system;
  key += '\0';
  key += function;
  return key;
}

// The same key in UTF-16, as a name is asked for.
std::u16string utf16_repository_key(const std::string& system, std::u16string_view function) {
  std::u16string key = utf16_of_cp1252(system);
  key += u'\0';
  key += function;
  return key;
}

NwFailure describe(nw::Connection& c, const std::string& name, nw::FunctionDesc*& handle) {
  const std::string system = system_of(c.core);
  const std::string key = repository_key(system, name);
  const auto known = repository().by_name.find(key);
  if (known != repository().by_name.end()) {
    handle = &known->second;
    return nw_ok();
  }
  auto d = std::make_shared<wire::FunctionDescription>();
  const DescribeStatus status = describe_function(c.core, name, *d);
  if (status == DescribeStatus::failed) {
    shut(c);  // the core closed a broken one already
    return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                     last_failure().message};
  }
  if (status == DescribeStatus::refused) {
    return NwFailure{nw::kAbapRuntimeFailure, nw::kAbapRuntimeFailureGroup, d->refusal_key,
                     d->refusal_message};
  }
  if (status == DescribeStatus::not_found) {
    // Message FL 046, shown as the library shows a message whose text it
    // does not have.
    return NwFailure{nw::kAbapException,
                     nw::kAbapApplicationFailure,
                     "FU_NOT_FOUND",
                     "ID:FL Type:E Number:046 " + name,
                     "FL",
                     "E",
                     "046",
                     name};
  }
  handle = &repository()
                .by_name.emplace(key, nw::FunctionDesc{make_interface(std::move(d))})
                .first->second;
  repository().handed_out.insert(handle);
  repository().by_utf16_name.emplace(utf16_repository_key(system, utf16_of_cp1252(name)), handle);
  return nw_ok();
}

bool desc_alive(const nw::FunctionDesc* handle) {
  return repository().handed_out.count(handle) > 0;
}

// The description a function container was made from.
nw::FunctionDesc* desc_of(const std::shared_ptr<const NwInterface>& shape) {
  for (auto& [key, desc] : repository().by_name) {
    if (desc.shape == shape) return &desc;
  }
  return nullptr;
}

// ---- fields ------------------------------------------------------------------------

// The failure for a name no container or description has, in Windows-1252
// as far as it goes: a field's or a parameter's, as SAP's library words it.
NwFailure unknown_name(const nw::SapUc* name) {
  std::string field;
  if (name != nullptr) bytes_of(name, field);
  return unknown_field(field);
}

// Runs a field operation on the record of `data` and its field `name`.
template <typename Operation>
nw::Rc on_field(nw::DataHandle data, const nw::SapUc* name, nw::ErrorInfo* error,
                Operation operation) {
  NwFailure result;
  NwRecord record;
  if (!record_of(data, record, result)) return report(error, result);
  const NwField* field = name == nullptr ? nullptr : record.layout->find(text_view(name));
  if (field == nullptr) return report(error, unknown_name(name));
  return report(error, operation(record, *field));
}

// ---- descriptions ----------------------------------------------------------------

nw::Type type_of(wire::ValueKind kind) {
  switch (kind) {
    case wire::ValueKind::bytes:
      return nw::kTypeByte;
    case wire::ValueKind::integer:
      return nw::kTypeInt;
    case wire::ValueKind::chars:
      break;
  }
  return nw::kTypeChar;
}

// Bytes of a field where a character takes two, and where it lies in such
// a record: each field after the one before it, an integer on a multiple
// of 4, characters on a multiple of 2.
unsigned uc_length_of(const NwField& f) {
  return f.kind == wire::ValueKind::chars ? 2 * f.length : f.length;
}

unsigned uc_alignment_of(const NwField& f) {
  switch (f.kind) {
    case wire::ValueKind::integer:
      return 4;
    case wire::ValueKind::chars:
      return 2;
    case wire::ValueKind::bytes:
      break;
  }
  return 1;
}

unsigned uc_offset_of(const NwLayout& layout, const NwField& field) {
  unsigned offset = 0;
  for (const NwField& f : layout.fields) {
    const unsigned align = uc_alignment_of(f);
    offset = (offset + align - 1) / align * align;
    if (&f == &field) return offset;
    offset += uc_length_of(f);
  }
  return offset;
}

void describe_field(const NwLayout& layout, const NwField& f, nw::FieldDesc& out) {
  std::memset(&out, 0, sizeof out);
  put_text(out.name, f.name);
  out.type = type_of(f.kind);
  out.nuc_length = f.length;
  out.nuc_offset = f.offset;
  out.uc_length = uc_length_of(f);
  out.uc_offset = uc_offset_of(layout, f);
}

// The parameters of a function as its description lists them: the scalar
// ones in their order, then the tables.
std::size_t parameter_count(const NwInterface& shape) {
  return shape.parameters.fields.size() + shape.rows.size();
}

void describe_parameter(const NwInterface& shape, std::size_t index, nw::ParameterDesc& out) {
  std::memset(&out, 0, sizeof out);
  const auto& scalars = shape.description->parameters;
  if (index < scalars.size()) {
    const NwField& f = shape.parameters.fields[index];
    put_text(out.name, f.name);
    out.type = type_of(f.kind);
    out.direction = scalars[index].direction == wire::Direction::sent ? nw::kImport : nw::kExport;
    out.nuc_length = f.length;
    out.uc_length = uc_length_of(f);
    return;
  }
  const std::size_t t = index - scalars.size();
  put_text(out.name, shape.description->tables[t].name);
  out.type = nw::kTypeTable;
  out.direction = nw::kTables;
  out.nuc_length = shape.description->tables[t].row_length;
  out.uc_length = out.nuc_length;
  out.type_desc = shape.row_types[t].get();
}

// The index of a parameter by its name; parameter_count() when there is none.
std::size_t parameter_index(const NwInterface& shape, const nw::SapUc* name) {
  const std::size_t count = parameter_count(shape);
  if (name == nullptr) return count;
  const std::u16string_view wanted = text_view(name);
  const NwField* scalar = shape.parameters.find(wanted);
  if (scalar != nullptr) return static_cast<std::size_t>(scalar - shape.parameters.fields.data());
  for (std::size_t t = 0; t < shape.rows.size(); ++t) {
    if (utf16_equals_cp1252(wanted, shape.description->tables[t].name)) {
      return shape.parameters.fields.size() + t;
    }
  }
  return count;
}

NwFailure no_record(const char* what) {
  return failure(nw::kInvalidParameter, std::string("no ") + what + " given");
}

NwTable* table_handle(nw::DataHandle table, NwFailure& result) {
  NwTable* t = live_table(table);
  if (t == nullptr) result = invalid_handle("table");
  return t;
}

}  // namespace

}  // namespace standin

extern "C" {

standin::nw::ConnectionHandle CLASSIC_CALL
RfcOpenConnection(const standin::nw::ConnectionParameter* parameters, unsigned count,
                  standin::nw::ErrorInfo* error) {
  standin::prepare_core();
  standin::OpenParameters p;
  standin::NwFailure result;
  standin::nw::Connection* c = nullptr;
  if (standin::read_parameters(parameters, count, p, result)) c = standin::open_with(p, result);
  standin::report(error, result);
  return c;
}

standin::nw::Rc CLASSIC_CALL RfcCloseConnection(standin::nw::ConnectionHandle connection,
                                                standin::nw::ErrorInfo* error) {
  standin::nw::Connection* c = standin::live_connection(connection);
  if (c == nullptr) return standin::report(error, standin::invalid_handle("connection"));
  standin::shut(*c);
  return standin::succeed(error);
}

standin::nw::FunctionDescHandle CLASSIC_CALL
RfcGetFunctionDesc(standin::nw::ConnectionHandle connection, const standin::nw::SapUc* name,
                   standin::nw::ErrorInfo* error) {
  standin::nw::Connection* c = standin::live_connection(connection);
  if (c == nullptr) {
    standin::report(error, standin::invalid_handle("connection"));
    return nullptr;
  }
  if (name != nullptr) {
    const auto& known = standin::repository().by_utf16_name;
    const auto found = known.find(
        standin::utf16_repository_key(standin::system_of(c->core), standin::text_view(name)));
    if (found != known.end()) {
      standin::succeed(error);
      return found->second;
    }
  }
  std::string function;
  if (name == nullptr || !standin::bytes_of(name, function) || function.empty()) {
    standin::report(error,
                    standin::failure(standin::nw::kInvalidParameter, "invalid function name"));
    return nullptr;
  }
  standin::nw::FunctionDesc* handle = nullptr;
  standin::report(error, standin::describe(*c, function, handle));
  return handle;
}

standin::nw::DataHandle CLASSIC_CALL RfcCreateFunction(standin::nw::FunctionDescHandle description,
                                                       standin::nw::ErrorInfo* error) {
  if (!standin::desc_alive(description)) {
    standin::report(error, standin::invalid_handle("function description"));
    return nullptr;
  }
  standin::succeed(error);
  return standin::create_function(description->shape);
}

standin::nw::Rc CLASSIC_CALL RfcDestroyFunction(standin::nw::DataHandle function,
                                                standin::nw::ErrorInfo* error) {
  standin::NwFunction* f = standin::live_function(function);
  if (f == nullptr) return standin::report(error, standin::invalid_handle("function"));
  standin::destroy_function(f);
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcInvoke(standin::nw::ConnectionHandle connection,
                                       standin::nw::DataHandle function,
                                       standin::nw::ErrorInfo* error) {
  standin::nw::Connection* c = standin::live_connection(connection);
  if (c == nullptr) return standin::report(error, standin::invalid_handle("connection"));
  standin::NwFunction* f = standin::live_function(function);
  if (f == nullptr) return standin::report(error, standin::invalid_handle("function"));
  return standin::report(error, standin::invoke(*c, *f));
}

standin::nw::Rc CLASSIC_CALL RfcSetChars(standin::nw::DataHandle data,
                                         const standin::nw::SapUc* name,
                                         const standin::nw::SapUc* value, unsigned length,
                                         standin::nw::ErrorInfo* error) {
  if (length > 0 && value == nullptr) {
    return standin::report(error,
                           standin::failure(standin::nw::kInvalidParameter, "no value given"));
  }
  const std::u16string_view text(value == nullptr ? u"" : value, length);
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::set_chars(r, field, text);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcGetChars(standin::nw::DataHandle data,
                                         const standin::nw::SapUc* name, standin::nw::SapUc* buffer,
                                         unsigned length, standin::nw::ErrorInfo* error) {
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::get_chars(r, field, buffer, length);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcSetBytes(standin::nw::DataHandle data,
                                         const standin::nw::SapUc* name, const unsigned char* value,
                                         unsigned length, standin::nw::ErrorInfo* error) {
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::set_bytes(r, field, value, length);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcGetBytes(standin::nw::DataHandle data,
                                         const standin::nw::SapUc* name, unsigned char* buffer,
                                         unsigned length, standin::nw::ErrorInfo* error) {
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::get_bytes(r, field, buffer, length);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcSetInt(standin::nw::DataHandle data, const standin::nw::SapUc* name,
                                       int value, standin::nw::ErrorInfo* error) {
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::set_int(r, field, value);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcGetInt(standin::nw::DataHandle data, const standin::nw::SapUc* name,
                                       int* value, standin::nw::ErrorInfo* error) {
  return standin::on_field(data, name, error,
                           [&](standin::NwRecord r, const standin::NwField& field) {
                             return standin::get_int(r, field, value);
                           });
}

standin::nw::Rc CLASSIC_CALL RfcGetTable(standin::nw::DataHandle data,
                                         const standin::nw::SapUc* name,
                                         standin::nw::DataHandle* table,
                                         standin::nw::ErrorInfo* error) {
  if (!standin::nw_data_alive(data))
    return standin::report(error, standin::invalid_handle("data container"));
  standin::NwFunction* function = standin::live_function(data);
  standin::nw::Data* found = nullptr;
  if (name != nullptr && function != nullptr) {
    found = standin::table_of(*function, standin::text_view(name));
  }
  if (found == nullptr) return standin::report(error, standin::unknown_name(name));
  if (table == nullptr)
    return standin::report(error,
                           standin::failure(standin::nw::kInvalidParameter, "no handle given"));
  *table = found;
  return standin::succeed(error);
}

// The stand-in's functions have no structure parameters: every name is unknown.
standin::nw::Rc CLASSIC_CALL RfcGetStructure(standin::nw::DataHandle data,
                                             const standin::nw::SapUc* name,
                                             standin::nw::DataHandle* structure,
                                             standin::nw::ErrorInfo* error) {
  if (!standin::nw_data_alive(data))
    return standin::report(error, standin::invalid_handle("data container"));
  if (structure != nullptr) *structure = nullptr;
  return standin::report(error, standin::unknown_name(name));
}

standin::nw::Rc CLASSIC_CALL RfcGetRowCount(standin::nw::DataHandle table, unsigned* count,
                                            standin::nw::ErrorInfo* error) {
  standin::NwFailure result;
  standin::NwTable* t = standin::table_handle(table, result);
  if (t == nullptr) return standin::report(error, result);
  if (count == nullptr)
    return standin::report(error,
                           standin::failure(standin::nw::kInvalidParameter, "no count given"));
  *count = static_cast<unsigned>(t->count);
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcMoveTo(standin::nw::DataHandle table, unsigned index,
                                       standin::nw::ErrorInfo* error) {
  standin::NwFailure result;
  standin::NwTable* t = standin::table_handle(table, result);
  if (t == nullptr) return standin::report(error, result);
  if (index >= t->count) {
    return standin::report(
        error, standin::failure(
                   standin::nw::kTableMoveEof,
                   "row " + std::to_string(index) + " beyond the end of " + t->description->name));
  }
  t->current = index;
  return standin::succeed(error);
}

standin::nw::DataHandle CLASSIC_CALL RfcGetCurrentRow(standin::nw::DataHandle table,
                                                      standin::nw::ErrorInfo* error) {
  standin::NwFailure result;
  standin::NwTable* t = standin::table_handle(table, result);
  if (t != nullptr && t->current >= t->count) {
    result = standin::failure(standin::nw::kTableMoveEof,
                              "table " + t->description->name + " has no current row");
  }
  standin::report(error, result);
  return result.code == standin::nw::kOk ? standin::row_handle(*t, t->current) : nullptr;
}

standin::nw::DataHandle CLASSIC_CALL RfcAppendNewRow(standin::nw::DataHandle table,
                                                     standin::nw::ErrorInfo* error) {
  standin::NwFailure result;
  standin::NwTable* t = standin::table_handle(table, result);
  standin::report(error, result);
  if (t == nullptr) return nullptr;
  standin::append_row(*t);
  return standin::row_handle(*t, t->current);
}

const standin::nw::SapUc* CLASSIC_CALL RfcGetVersion(unsigned* major, unsigned* minor,
                                                     unsigned* patch) {
  // As SAP's library of release 7.50, patch level 12, counts it.
  if (major != nullptr) *major = 7500;
  if (minor != nullptr) *minor = 0;
  if (patch != nullptr) *patch = 12;
  return standin::kVersionText;
}

standin::nw::Rc CLASSIC_CALL RfcSetIniPath(const standin::nw::SapUc*,
                                           standin::nw::ErrorInfo* error) {
  return standin::succeed(error);
}

standin::nw::TypeDescHandle CLASSIC_CALL RfcDescribeType(standin::nw::DataHandle data,
                                                         standin::nw::ErrorInfo* error) {
  standin::nw::Data* live = standin::nw_live(data);
  const standin::nw::TypeDesc* type = nullptr;
  if (live != nullptr && live->kind == standin::nw::Data::Kind::table) {
    type = static_cast<standin::NwTable*>(live)->row_type;
  } else if (live != nullptr && live->kind == standin::nw::Data::Kind::row) {
    type = static_cast<standin::NwRow*>(live)->table->row_type;
  }
  if (type == nullptr) {
    standin::report(error, standin::invalid_handle("structure or table"));
    return nullptr;
  }
  standin::succeed(error);
  return const_cast<standin::nw::TypeDesc*>(type);
}

standin::nw::FunctionDescHandle CLASSIC_CALL RfcDescribeFunction(standin::nw::DataHandle function,
                                                                 standin::nw::ErrorInfo* error) {
  standin::NwFunction* f = standin::live_function(function);
  standin::nw::FunctionDesc* found = f == nullptr ? nullptr : standin::desc_of(f->shape);
  if (found == nullptr) {
    standin::report(error, standin::invalid_handle("function"));
    return nullptr;
  }
  standin::succeed(error);
  return found;
}

standin::nw::Rc CLASSIC_CALL RfcGetFieldCount(standin::nw::TypeDescHandle type, unsigned* count,
                                              standin::nw::ErrorInfo* error) {
  if (!standin::type_desc_alive(type))
    return standin::report(error, standin::invalid_handle("type description"));
  if (count == nullptr) return standin::report(error, standin::no_record("count"));
  *count = static_cast<unsigned>(type->layout->fields.size());
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcGetFieldDescByIndex(standin::nw::TypeDescHandle type,
                                                    unsigned index, standin::nw::FieldDesc* field,
                                                    standin::nw::ErrorInfo* error) {
  if (!standin::type_desc_alive(type))
    return standin::report(error, standin::invalid_handle("type description"));
  const auto& fields = type->layout->fields;
  if (index >= fields.size()) {
    return standin::report(error, standin::failure(standin::nw::kInvalidParameter,
                                                   "field index " + std::to_string(index) +
                                                       " beyond the fields of " + type->name));
  }
  if (field == nullptr) return standin::report(error, standin::no_record("field description"));
  standin::describe_field(*type->layout, fields[index], *field);
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcGetFieldDescByName(standin::nw::TypeDescHandle type,
                                                   const standin::nw::SapUc* name,
                                                   standin::nw::FieldDesc* field,
                                                   standin::nw::ErrorInfo* error) {
  if (!standin::type_desc_alive(type))
    return standin::report(error, standin::invalid_handle("type description"));
  const standin::NwField* f =
      name == nullptr ? nullptr : type->layout->find(standin::text_view(name));
  if (f == nullptr) return standin::report(error, standin::unknown_name(name));
  if (field == nullptr) return standin::report(error, standin::no_record("field description"));
  standin::describe_field(*type->layout, *f, *field);
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcGetParameterCount(standin::nw::FunctionDescHandle function,
                                                  unsigned* count, standin::nw::ErrorInfo* error) {
  if (!standin::desc_alive(function))
    return standin::report(error, standin::invalid_handle("function description"));
  if (count == nullptr) return standin::report(error, standin::no_record("count"));
  *count = static_cast<unsigned>(standin::parameter_count(*function->shape));
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcGetParameterDescByIndex(standin::nw::FunctionDescHandle function,
                                                        unsigned index,
                                                        standin::nw::ParameterDesc* parameter,
                                                        standin::nw::ErrorInfo* error) {
  if (!standin::desc_alive(function))
    return standin::report(error, standin::invalid_handle("function description"));
  const standin::NwInterface& shape = *function->shape;
  if (index >= standin::parameter_count(shape)) {
    return standin::report(
        error, standin::failure(standin::nw::kInvalidParameter,
                                "parameter index " + std::to_string(index) +
                                    " beyond the parameters of " + shape.description->function));
  }
  if (parameter == nullptr)
    return standin::report(error, standin::no_record("parameter description"));
  standin::describe_parameter(shape, index, *parameter);
  return standin::succeed(error);
}

standin::nw::Rc CLASSIC_CALL RfcGetParameterDescByName(standin::nw::FunctionDescHandle function,
                                                       const standin::nw::SapUc* name,
                                                       standin::nw::ParameterDesc* parameter,
                                                       standin::nw::ErrorInfo* error) {
  if (!standin::desc_alive(function))
    return standin::report(error, standin::invalid_handle("function description"));
  const standin::NwInterface& shape = *function->shape;
  const std::size_t index = standin::parameter_index(shape, name);
  if (index >= standin::parameter_count(shape))
    return standin::report(error, standin::unknown_name(name));
  if (parameter == nullptr)
    return standin::report(error, standin::no_record("parameter description"));
  standin::describe_parameter(shape, index, *parameter);
  return standin::succeed(error);
}

}  // extern "C"
