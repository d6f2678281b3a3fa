// The NetWeaver stand-in's exports (libsapnwrfc.so, sapnwrfc.dll): the
// NetWeaver interface as an adapter over the core. A connection is a core
// connection opened as RfcOpenConnection; a function's description comes
// from the partner (a describe frame) and is kept per connection; RfcInvoke
// is the core's RfcCall and RfcReceive with the container's values. The
// stand-in writes no trace file and installs no error callback in the core:
// every failure comes back as a return code and the error record.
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

struct nw::Connection {
  RfcHandle core = 0;
  bool open = false;
};

// A description handed out: it stays valid for the life of the process.
// The library keeps one per function, as a repository of the interfaces it
// has looked up, whichever connection looked it up first.
struct nw::FunctionDesc {
  std::shared_ptr<const wire::FunctionDescription> description;
};

namespace {

using standin::NwFailure;

constexpr const char16_t kVersionText[] = u"7.50 stand-in";

// ---- texts and the error record ------------------------------------------------

std::u16string_view text_view(const nw::SapUc* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// A NUL-terminated name or value as Windows-1252; false when it has a
// character outside it.
bool bytes_of(const nw::SapUc* text, std::string& bytes) {
  return standin::cp1252_of_utf16(text_view(text), bytes);
}

template <std::size_t N>
void put_text(nw::SapUc (&target)[N], std::string_view bytes) {
  const std::u16string text = standin::utf16_of_cp1252(bytes);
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

nw::Rc report(nw::ErrorInfo* error, const NwFailure& f) {
  if (error == nullptr) return f.code;
  std::memset(error, 0, sizeof *error);
  error->code = f.code;
  error->group = f.group;
  put_text(error->key, f.key.empty() && f.code != nw::kOk ? code_name(f.code) : f.key);
  put_text(error->message, f.message);
  return f.code;
}

nw::Rc succeed(nw::ErrorInfo* error) {
  return report(error, standin::nw_ok());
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
nw::Connection* open_connection(nw::ConnectionHandle handle) {
  if (connections().handed_out.count(handle) == 0) return nullptr;
  return handle->open && standin::connection_open(handle->core) ? handle : nullptr;
}

// The descriptions handed out, by function name (a map never moves its
// values), and the set of their addresses.
struct Repository {
  std::map<std::string, nw::FunctionDesc> by_name;
  std::unordered_set<const nw::FunctionDesc*> handed_out;
};

Repository& repository() {
  static Repository descriptions;
  return descriptions;
}

void close(nw::Connection& c) {
  if (c.open) standin::RfcClose(c.core);
  c.open = false;
}

// The core is set up once: no trace file, no error callback.
void prepare_core() {
  static const bool prepared = [] {
    standin::set_trace_file_enabled(false);
    const RfcEnvironmentRecord none{nullptr, nullptr};
    standin::RfcEnvironment(&none);
    return true;
  }();
  (void)prepared;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

// The connection parameters by their names in lower case. Names the
// stand-in does not use (saprouter, r3name, group, trace, ...) are accepted.
struct OpenParameters {
  std::map<std::string, std::string> values;

  const std::string* find(const char* name) const {
    for (const auto& [key, value] : values) {
      if (same_name(key, name)) return &value;
    }
    return nullptr;
  }
  const char* text(const char* name) const {
    const std::string* v = find(name);
    return v == nullptr ? "" : v->c_str();
  }
};

bool read_parameters(const nw::ConnectionParameter* list, unsigned count, OpenParameters& out,
                     NwFailure& result) {
  if (count > 0 && list == nullptr) {
    result = failure(nw::kInvalidParameter, "no connection parameters given");
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    std::string name, value;
    if (!bytes_of(list[i].name, name) || !bytes_of(list[i].value, value)) {
      result = failure(nw::kInvalidParameter,
                       "connection parameter " + name + " has a character outside Windows-1252");
      return false;
    }
    out.values[name] = value;
  }
  return true;
}

NwFailure open_failure() {
  const standin::LastFailure& f = standin::last_failure();
  if (f.key == standin::kKeyLogon) {
    return NwFailure{nw::kLogonFailure, nw::kLogonFailureGroup, std::string(), f.message};
  }
  return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                   f.message};
}

// ashost + sysnr: the application server on port 3300 + sysnr, as the core
// opens mode 0. mshost + msserv: the stand-in has no message server; it
// reaches the system as the core reaches a gateway (msserv a port number
// or sapgwNN), so that a scenario's endpoint serves both ways.
nw::Connection* open_with(const OpenParameters& p, NwFailure& result) {
  const std::string* ashost = p.find("ashost");
  const std::string* mshost = p.find("mshost");
  ServerOptions server{};
  GatewayOptions gateway{};
  ConnectionOptions options{"",
                            kRfcModeServer,
                            &server,
                            p.text("client"),
                            p.text("user"),
                            p.text("passwd"),
                            p.text("lang"),
                            0};
  if (ashost != nullptr) {
    const std::string* sysnr = p.find("sysnr");
    if (sysnr == nullptr) {
      result = failure(nw::kInvalidParameter, "Parameter SYSNR is missing");
      return nullptr;
    }
    const long long number = std::min(leading_number(*sysnr), 1000LL);
    server = ServerOptions{ashost->c_str(), static_cast<int>(number), p.text("gwhost"),
                           p.text("gwserv")};
  } else if (mshost != nullptr) {
    gateway = GatewayOptions{mshost->c_str(), p.text("msserv")};
    options.mode = kRfcModeGateway;
    options.details = &gateway;
  } else {
    result = failure(nw::kInvalidParameter, "Parameter ASHOST or MSHOST is missing");
    return nullptr;
  }
  const RfcHandle core =
      standin::open_with_options(&options, wire::OpenVia::rfc_open_connection, "RfcOpenConnection");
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
  const standin::LastFailure& f = standin::last_failure();
  switch (rc) {
    case kRfcException:
      return NwFailure{nw::kAbapException, nw::kAbapApplicationFailure, f.exception, f.message};
    case kRfcSystemException:
      return NwFailure{nw::kAbapMessage, nw::kAbapRuntimeFailureGroup, f.exception, f.message};
    case kRfcFailure:
      if (f.key == std::string_view(standin::kKeyCommunication)) {
        close(c);
        return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                         f.message};
      }
      [[fallthrough]];
    default:
      return NwFailure{nw::kUnknownError, nw::kExternalRuntimeFailure, std::string(), f.message};
  }
}

// The function's scalar parameters going one way, pointing into its record.
std::vector<RfcParameter> parameter_list(nw::Data& function, wire::Direction direction) {
  std::vector<RfcParameter> list;
  const auto& described = function.description->parameters;
  for (std::size_t i = 0; i < described.size(); ++i) {
    if (described[i].direction != direction) continue;
    const standin::NwField& f = function.record.fields[i];
    list.push_back({f.name.c_str(), static_cast<unsigned>(f.name.size()),
                    static_cast<unsigned>(f.kind), f.length,
                    function.record.bytes.data() + f.offset});
  }
  list.push_back({nullptr, 0, 0, 0, nullptr});
  return list;
}

// The core tables of one invoke, deleted with it.
class CoreTables {
 public:
  explicit CoreTables(nw::Data& function, bool with_rows) {
    for (const auto& t : function.tables) {
      ItHandle table =
          standin::create_table(t->table->name.c_str(), std::max(1u, t->table->row_length));
      handles_.push_back(table);
      if (with_rows) {
        for (const auto& row : t->rows) {
          standin::table_append_rows(table, row->record.bytes, t->table->row_length, 1);
        }
      }
      list_.push_back(
          {t->table->name.c_str(), static_cast<unsigned>(t->table->name.size()), 0, table});
    }
    list_.push_back({nullptr, 0, 0, nullptr});
  }
  ~CoreTables() {
    for (ItHandle t : handles_) standin::delete_table(t);
  }
  CoreTables(const CoreTables&) = delete;
  CoreTables& operator=(const CoreTables&) = delete;

  bool complete() const {
    return std::find(handles_.begin(), handles_.end(), nullptr) == handles_.end();
  }
  const RfcTable* list() const { return list_.data(); }
  ItHandle at(std::size_t i) const { return handles_[i]; }

 private:
  std::vector<ItHandle> handles_;
  std::vector<RfcTable> list_;
};

NwFailure invoke(nw::Connection& c, nw::Data& function) {
  const std::string& name = function.description->function;
  const std::vector<RfcParameter> exporting = parameter_list(function, wire::Direction::sent);
  const std::vector<RfcParameter> importing = parameter_list(function, wire::Direction::received);
  const CoreTables sent(function, true);
  const CoreTables received(function, false);
  if (!sent.complete() || !received.complete()) {
    return failure(nw::kMemoryInsufficient, "no memory for the tables of " + name);
  }
  int rc = standin::RfcCall(c.core, name.c_str(), exporting.data(), sent.list());
  char* exception = nullptr;
  if (rc == kRfcOk) rc = standin::RfcReceive(c.core, importing.data(), received.list(), &exception);
  if (rc != kRfcOk) return call_failure(c, rc);
  for (std::size_t i = 0; i < function.tables.size(); ++i) {
    nw::Data& table = *function.tables[i];
    // A table of rows of length 0 has a core table of 1-byte rows.
    const std::string_view rows = standin::table_rows(received.at(i));
    if (table.table->row_length == 0) {
      table.rows.clear();
      continue;
    }
    standin::replace_rows(table, rows, standin::table_row_count(received.at(i)));
  }
  return standin::nw_ok();
}

NwFailure describe(nw::Connection& c, const std::string& name, nw::FunctionDesc*& handle) {
  const auto known = repository().by_name.find(name);
  if (known != repository().by_name.end()) {
    handle = &known->second;
    return standin::nw_ok();
  }
  auto d = std::make_shared<wire::FunctionDescription>();
  const standin::DescribeStatus status = standin::describe_function(c.core, name, *d);
  if (status == standin::DescribeStatus::failed) {
    close(c);  // the core closed a broken one already
    return NwFailure{nw::kCommunicationFailure, nw::kCommunicationFailureGroup, std::string(),
                     standin::last_failure().message};
  }
  if (status == standin::DescribeStatus::not_found) {
    return NwFailure{nw::kAbapException, nw::kAbapApplicationFailure, "FU_NOT_FOUND",
                     "Function module " + name + " not found"};
  }
  handle = &repository().by_name.emplace(name, nw::FunctionDesc{std::move(d)}).first->second;
  repository().handed_out.insert(handle);
  return standin::nw_ok();
}

bool desc_alive(const nw::FunctionDesc* handle) {
  return repository().handed_out.count(handle) > 0;
}

// ---- fields ------------------------------------------------------------------------

// Runs a field operation on the record of `data` with the name in Windows-1252.
template <typename Operation>
nw::Rc on_field(nw::DataHandle data, const nw::SapUc* name, nw::ErrorInfo* error,
                Operation operation) {
  NwFailure result;
  standin::NwRecord* record = standin::record_of(data, result);
  if (record == nullptr) return report(error, result);
  std::string field;
  if (name == nullptr || !bytes_of(name, field))
    return report(error, standin::unknown_field(field));
  return report(error, operation(*record, field));
}

nw::Data* live_table(nw::DataHandle table, NwFailure& result) {
  if (!standin::nw_data_alive(table) || table->kind != nw::Data::Kind::table) {
    result = invalid_handle("table");
    return nullptr;
  }
  return table;
}

}  // namespace

extern "C" {

nw::ConnectionHandle CLASSIC_CALL RfcOpenConnection(const nw::ConnectionParameter* parameters,
                                                    unsigned count, nw::ErrorInfo* error) {
  prepare_core();
  OpenParameters p;
  NwFailure result;
  nw::Connection* c = nullptr;
  if (read_parameters(parameters, count, p, result)) c = open_with(p, result);
  report(error, result);
  return c;
}

nw::Rc CLASSIC_CALL RfcCloseConnection(nw::ConnectionHandle connection, nw::ErrorInfo* error) {
  nw::Connection* c = open_connection(connection);
  if (c == nullptr) return report(error, invalid_handle("connection"));
  close(*c);
  return succeed(error);
}

nw::FunctionDescHandle CLASSIC_CALL RfcGetFunctionDesc(nw::ConnectionHandle connection,
                                                       const nw::SapUc* name,
                                                       nw::ErrorInfo* error) {
  nw::Connection* c = open_connection(connection);
  if (c == nullptr) {
    report(error, invalid_handle("connection"));
    return nullptr;
  }
  std::string function;
  if (name == nullptr || !bytes_of(name, function) || function.empty()) {
    report(error, failure(nw::kInvalidParameter, "invalid function name"));
    return nullptr;
  }
  nw::FunctionDesc* handle = nullptr;
  report(error, describe(*c, function, handle));
  return handle;
}

nw::DataHandle CLASSIC_CALL RfcCreateFunction(nw::FunctionDescHandle description,
                                              nw::ErrorInfo* error) {
  if (!desc_alive(description)) {
    report(error, invalid_handle("function description"));
    return nullptr;
  }
  succeed(error);
  return standin::create_function(description->description);
}

nw::Rc CLASSIC_CALL RfcDestroyFunction(nw::DataHandle function, nw::ErrorInfo* error) {
  if (!standin::nw_data_alive(function) || function->kind != nw::Data::Kind::function) {
    return report(error, invalid_handle("function"));
  }
  standin::destroy_function(function);
  return succeed(error);
}

nw::Rc CLASSIC_CALL RfcInvoke(nw::ConnectionHandle connection, nw::DataHandle function,
                              nw::ErrorInfo* error) {
  nw::Connection* c = open_connection(connection);
  if (c == nullptr) return report(error, invalid_handle("connection"));
  if (!standin::nw_data_alive(function) || function->kind != nw::Data::Kind::function) {
    return report(error, invalid_handle("function"));
  }
  return report(error, invoke(*c, *function));
}

nw::Rc CLASSIC_CALL RfcSetChars(nw::DataHandle data, const nw::SapUc* name, const nw::SapUc* value,
                                unsigned length, nw::ErrorInfo* error) {
  if (length > 0 && value == nullptr) {
    return report(error, failure(nw::kInvalidParameter, "no value given"));
  }
  const std::u16string_view text(value == nullptr ? u"" : value, length);
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::set_chars(r, field, text);
  });
}

nw::Rc CLASSIC_CALL RfcGetChars(nw::DataHandle data, const nw::SapUc* name, nw::SapUc* buffer,
                                unsigned length, nw::ErrorInfo* error) {
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::get_chars(r, field, buffer, length);
  });
}

nw::Rc CLASSIC_CALL RfcSetBytes(nw::DataHandle data, const nw::SapUc* name,
                                const unsigned char* value, unsigned length, nw::ErrorInfo* error) {
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::set_bytes(r, field, value, length);
  });
}

nw::Rc CLASSIC_CALL RfcGetBytes(nw::DataHandle data, const nw::SapUc* name, unsigned char* buffer,
                                unsigned length, nw::ErrorInfo* error) {
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::get_bytes(r, field, buffer, length);
  });
}

nw::Rc CLASSIC_CALL RfcSetInt(nw::DataHandle data, const nw::SapUc* name, int value,
                              nw::ErrorInfo* error) {
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::set_int(r, field, value);
  });
}

nw::Rc CLASSIC_CALL RfcGetInt(nw::DataHandle data, const nw::SapUc* name, int* value,
                              nw::ErrorInfo* error) {
  return on_field(data, name, error, [&](standin::NwRecord& r, const std::string& field) {
    return standin::get_int(r, field, value);
  });
}

nw::Rc CLASSIC_CALL RfcGetTable(nw::DataHandle data, const nw::SapUc* name, nw::DataHandle* table,
                                nw::ErrorInfo* error) {
  if (!standin::nw_data_alive(data)) return report(error, invalid_handle("data container"));
  std::string field;
  nw::Data* found = nullptr;
  if (name != nullptr && bytes_of(name, field)) found = standin::table_of(*data, field);
  if (found == nullptr) return report(error, standin::unknown_field(field));
  if (table == nullptr) return report(error, failure(nw::kInvalidParameter, "no handle given"));
  *table = found;
  return succeed(error);
}

// The stand-in's functions have no structure parameters: every name is unknown.
nw::Rc CLASSIC_CALL RfcGetStructure(nw::DataHandle data, const nw::SapUc* name,
                                    nw::DataHandle* structure, nw::ErrorInfo* error) {
  if (!standin::nw_data_alive(data)) return report(error, invalid_handle("data container"));
  if (structure != nullptr) *structure = nullptr;
  std::string field;
  if (name != nullptr) bytes_of(name, field);
  return report(error, standin::unknown_field(field));
}

nw::Rc CLASSIC_CALL RfcGetRowCount(nw::DataHandle table, unsigned* count, nw::ErrorInfo* error) {
  NwFailure result;
  nw::Data* t = live_table(table, result);
  if (t == nullptr) return report(error, result);
  if (count == nullptr) return report(error, failure(nw::kInvalidParameter, "no count given"));
  *count = static_cast<unsigned>(t->rows.size());
  return succeed(error);
}

nw::Rc CLASSIC_CALL RfcMoveTo(nw::DataHandle table, unsigned index, nw::ErrorInfo* error) {
  NwFailure result;
  nw::Data* t = live_table(table, result);
  if (t == nullptr) return report(error, result);
  if (index >= t->rows.size()) {
    return report(error, failure(nw::kTableMoveEof, "row " + std::to_string(index) +
                                                        " beyond the end of " + t->table->name));
  }
  t->current = index;
  return succeed(error);
}

nw::DataHandle CLASSIC_CALL RfcGetCurrentRow(nw::DataHandle table, nw::ErrorInfo* error) {
  NwFailure result;
  nw::Data* t = live_table(table, result);
  if (t != nullptr && t->current >= t->rows.size()) {
    result = failure(nw::kTableMoveEof, "table " + t->table->name + " has no current row");
  }
  report(error, result);
  return result.code == nw::kOk ? t->rows[t->current].get() : nullptr;
}

nw::DataHandle CLASSIC_CALL RfcAppendNewRow(nw::DataHandle table, nw::ErrorInfo* error) {
  NwFailure result;
  nw::Data* t = live_table(table, result);
  report(error, result);
  return t == nullptr ? nullptr : standin::append_row(*t);
}

const nw::SapUc* CLASSIC_CALL RfcGetVersion(unsigned* major, unsigned* minor, unsigned* patch) {
  if (major != nullptr) *major = 7;
  if (minor != nullptr) *minor = 50;
  if (patch != nullptr) *patch = 0;
  return kVersionText;
}

nw::Rc CLASSIC_CALL RfcSetIniPath(const nw::SapUc*, nw::ErrorInfo* error) {
  return succeed(error);
}

}  // extern "C"
