// The classic stand-in's exports (librfccm.so, librfc32.dll): each function
// of the classic interface reads the caller's records into the core's
// values and calls the core.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/rfclib/classic_abi.h"
#include "sim/rfclib/standin.h"
#include "sim/rfclib/tables.h"

namespace standin {

namespace {

// The caller's error handler, called through the core's callback below.
classic::ErrorHandler& caller_handler() {
  static classic::ErrorHandler handler = nullptr;
  return handler;
}

void core_callback(const char* operation) {
  classic::ErrorHandler handler = caller_handler();
  if (handler == nullptr) return;
  std::string name = operation == nullptr ? std::string() : operation;
  handler(name.data());
}

std::string text_or_empty(const char* text) {
  return text == nullptr ? std::string() : text;
}

// A name of `length` bytes, ended early by a NUL; length 0: NUL-terminated.
std::string_view name_of(const void* name, unsigned length) {
  const char* text = static_cast<const char*>(name);
  if (text == nullptr) return {};
  if (length == 0) return text;
  const void* nul = std::memchr(text, '\0', length);
  return std::string_view(text, nul == nullptr ? length : static_cast<const char*>(nul) - text);
}

// The classic type codes: 0 characters, 8 an integer; every other code
// counts as raw bytes.
wire::ValueKind kind_of(unsigned type) {
  if (type == static_cast<unsigned>(wire::ValueKind::chars)) return wire::ValueKind::chars;
  if (type == static_cast<unsigned>(wire::ValueKind::integer)) return wire::ValueKind::integer;
  return wire::ValueKind::bytes;
}

Table* table_of(classic::TableHandle table) {
  return static_cast<Table*>(table);
}

// The entries of a list up to the one without a name.
std::vector<Parameter> parameters_of(const classic::Parameter* list) {
  std::vector<Parameter> out;
  for (const classic::Parameter* p = list; p != nullptr && p->name != nullptr; ++p) {
    out.push_back({name_of(p->name, p->name_length), kind_of(p->type), p->value, p->value_length});
  }
  return out;
}

std::vector<TableParameter> tables_of(const classic::Table* list) {
  std::vector<TableParameter> out;
  for (const classic::Table* t = list; t != nullptr && t->name != nullptr; ++t) {
    out.push_back({name_of(t->name, t->name_length), table_of(t->table), t->type});
  }
  return out;
}

template <std::size_t N>
void copy_text(char (&target)[N], const std::string& text) {
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  std::memset(target, 0, N);
  std::memcpy(target, text.data(), n);
}

void fill_error_ex(classic::ErrorInfoEx* error) {
  if (error == nullptr) return;
  const LastFailure& f = last_failure();
  error->group =
      f.key == kKeyLogon ? classic::kGroupLogonFailure : classic::kGroupCommunicationFailure;
  copy_text(error->key, f.key);
  copy_text(error->message, f.message);
}

// The partner of an open's records; without details, none at all.
Partner partner_of(const classic::Options& options) {
  if (options.details == nullptr) return Partner{};
  if (options.mode == classic::kModeGateway) {
    const auto* g = static_cast<const classic::GatewayDetails*>(options.details);
    return Partner{true, g->gateway_host, 0, g->gateway_service};
  }
  const auto* s = static_cast<const classic::ServerDetails*>(options.details);
  return Partner{false, s->host_name, s->system_number, nullptr};
}

// The file RfcOpenEx reads its destinations from: the one the environment
// variable RFC_INI names, else saprfc.ini in the working directory, as SAP
// documents for its classic library.
std::string destination_file() {
  const char* named = std::getenv("RFC_INI");
  if (named != nullptr && named[0] != '\0') return named;
  return "saprfc.ini";
}

// ---- the re-reading mode ---------------------------------------------------------
// With RFCSIM_REREAD set (not empty, not "0") the stand-in reads what an open
// and RfcEnvironment were handed again at the first call on each connection,
// as a library that keeps those records may: a record that did not live
// long enough shows under AddressSanitizer, and one that changed ends the
// process with a message on standard error.

bool reread_mode() {
  const char* value = std::getenv("RFCSIM_REREAD");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void render_text(const char* text, std::string& out) {
  if (text == nullptr) {
    out += "(null);";
    return;
  }
  out.append(text, std::strlen(text)).push_back(';');
}

// Every byte of the open's records and of the texts they point to, in one text.
std::string render_options(const classic::Options& o) {
  std::string out;
  render_text(o.destination, out);
  out += std::to_string(o.mode) + ";";
  render_text(o.client, out);
  render_text(o.user, out);
  render_text(o.password, out);
  render_text(o.language, out);
  out += std::to_string(o.trace) + ";";
  if (o.details == nullptr) return out;
  if (o.mode == classic::kModeGateway) {
    const auto* g = static_cast<const classic::GatewayDetails*>(o.details);
    render_text(g->gateway_host, out);
    render_text(g->gateway_service, out);
    return out;
  }
  const auto* d = static_cast<const classic::ServerDetails*>(o.details);
  render_text(d->host_name, out);
  out += std::to_string(d->system_number) + ";";
  render_text(d->gateway_host, out);
  render_text(d->gateway_service, out);
  return out;
}

// What one open was handed, to be read again at the connection's first call.
struct HandedOver {
  const classic::Options* options = nullptr;  // RfcOpen's
  const char* connect_string = nullptr;       // RfcOpenEx's
  std::string seen;                           // what it held at the open
};

struct Rereading {
  std::map<Handle, HandedOver> opens;  // connections not called yet
  const classic::Environment* environment = nullptr;
  classic::Environment environment_seen{};
};

Rereading& rereading() {
  static Rereading state;
  return state;
}

std::string render(const HandedOver& h) {
  if (h.options != nullptr) return render_options(*h.options);
  std::string out;
  render_text(h.connect_string, out);
  return out;
}

void note_open(Handle handle, const classic::Options* options, const char* connect_string) {
  if (!reread_mode() || handle == 0) return;
  HandedOver handed{options, connect_string, {}};
  handed.seen = render(handed);
  rereading().opens[handle] = std::move(handed);
}

[[noreturn]] void records_changed(const char* what) {
  std::fprintf(stderr, "classic stand-in: %s changed after the call that was given it\n", what);
  std::fflush(stderr);
  std::abort();
}

// The first call on `handle` reads its open's records and the environment
// record again.
void reread_before_call(Handle handle) {
  if (!reread_mode()) return;
  Rereading& state = rereading();
  if (state.environment != nullptr) {
    const classic::Environment now = *state.environment;
    if (now.error_handler != state.environment_seen.error_handler ||
        now.allocator != state.environment_seen.allocator) {
      records_changed("the environment record");
    }
  }
  const auto found = state.opens.find(handle);
  if (found == state.opens.end()) return;
  const HandedOver handed = std::move(found->second);
  state.opens.erase(found);
  if (render(handed) != handed.seen) {
    records_changed(handed.options != nullptr ? "an open's option records" : "a connect string");
  }
}

}  // namespace

}  // namespace standin

extern "C" {

void CLASSIC_CALL RfcEnvironment(standin::classic::Environment* environment) {
  if (environment == nullptr) return;
  if (standin::reread_mode()) {
    standin::rereading().environment = environment;
    standin::rereading().environment_seen = *environment;
  }
  standin::caller_handler() = environment->error_handler;
  standin::set_error_callback(environment->error_handler != nullptr ? standin::core_callback
                                                                    : nullptr);
}

standin::classic::Handle CLASSIC_CALL RfcOpen(standin::classic::Options* options) {
  constexpr const char* kOperation = "RfcOpen";
  wire::OpenRequest logon;
  logon.via = wire::OpenVia::rfc_open;
  if (options == nullptr) return standin::open_connection(standin::Partner{}, logon, kOperation);
  logon.client = standin::text_or_empty(options->client);
  logon.user = standin::text_or_empty(options->user);
  logon.password = standin::text_or_empty(options->password);
  logon.language = standin::text_or_empty(options->language);
  const standin::Handle handle =
      standin::open_connection(standin::partner_of(*options), logon, kOperation);
  standin::note_open(handle, options, nullptr);
  return handle;
}

standin::classic::Handle CLASSIC_CALL RfcOpenEx(char* connect_string,
                                                standin::classic::ErrorInfoEx* error) {
  const std::string file = standin::destination_file();
  const standin::Handle handle = standin::open_destination(connect_string, file.c_str());
  if (handle == 0) standin::fill_error_ex(error);
  standin::note_open(handle, nullptr, connect_string);
  return handle;
}

// The elements lie back to back in the row, in their order.
int CLASSIC_CALL RfcInstallStructure(const char* name, standin::classic::TypeElement* elements,
                                     unsigned count, standin::classic::TypeHandle* type) {
  if (count > 0 && elements == nullptr) return 1;
  std::vector<standin::StructureField> fields;
  unsigned offset = 0;
  for (unsigned i = 0; i < count; ++i) {
    const standin::classic::TypeElement& e = elements[i];
    fields.push_back({standin::text_or_empty(e.name), standin::kind_of(e.type), e.length, offset});
    offset += e.length;
  }
  return standin::install_structure(name, std::move(fields), type);
}

int CLASSIC_CALL RfcCall(standin::classic::Handle handle, const char* function,
                         standin::classic::Parameter* exporting, standin::classic::Table* tables) {
  standin::reread_before_call(handle);
  const std::vector<standin::Parameter> p = standin::parameters_of(exporting);
  const std::vector<standin::TableParameter> t = standin::tables_of(tables);
  return standin::send_call(handle, function, p, t);
}

int CLASSIC_CALL RfcReceive(standin::classic::Handle handle, standin::classic::Parameter* importing,
                            standin::classic::Table* tables, char** exception) {
  const std::vector<standin::Parameter> p = standin::parameters_of(importing);
  const std::vector<standin::TableParameter> t = standin::tables_of(tables);
  return standin::receive_answer(handle, p, t, exception);
}

// Status and internal status are always empty.
int CLASSIC_CALL RfcLastError(standin::classic::ErrorInfo* error) {
  if (error == nullptr) return 1;
  const standin::LastFailure& f = standin::last_failure();
  standin::copy_text(error->key, f.key);
  standin::copy_text(error->status, std::string());
  standin::copy_text(error->message, f.message);
  standin::copy_text(error->internal_status, std::string());
  return 0;
}

void CLASSIC_CALL RfcClose(standin::classic::Handle handle) {
  standin::close_connection(handle);
}

standin::classic::TableHandle CLASSIC_CALL ItCreate(char* name, unsigned row_length, unsigned,
                                                    unsigned) {
  return standin::it_create(name, row_length);
}

unsigned CLASSIC_CALL ItFill(standin::classic::TableHandle table) {
  return standin::table_row_count(standin::table_of(table));
}

void* CLASSIC_CALL ItGetLine(standin::classic::TableHandle table, unsigned row) {
  return standin::it_get_line(standin::table_of(table), row);
}

int CLASSIC_CALL ItDelete(standin::classic::TableHandle table) {
  return standin::it_delete(standin::table_of(table));
}

}  // extern "C"
