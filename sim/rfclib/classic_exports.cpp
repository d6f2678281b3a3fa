// The classic stand-in's exports (librfccm.so, librfc32.dll): each function
// of the classic interface reads the caller's records into the core's
// values and calls the core.
#include <cstring>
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
    out.push_back({name_of(t->name, t->name_length), table_of(t->table)});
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

}  // namespace

}  // namespace standin

extern "C" {

void CLASSIC_CALL RfcEnvironment(standin::classic::Environment* environment) {
  if (environment == nullptr) return;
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
  return standin::open_connection(standin::partner_of(*options), logon, kOperation);
}

standin::classic::Handle CLASSIC_CALL RfcOpenEx(char* connect_string,
                                                standin::classic::ErrorInfoEx* error) {
  const standin::Handle handle = standin::open_destination(connect_string);
  if (handle == 0) standin::fill_error_ex(error);
  return handle;
}

int CLASSIC_CALL RfcInstallStructure(const char* name, standin::classic::TypeElement* elements,
                                     unsigned count, standin::classic::TypeHandle* type) {
  if (count > 0 && elements == nullptr) return 1;
  return standin::install_structure(name, type);
}

int CLASSIC_CALL RfcCall(standin::classic::Handle handle, const char* function,
                         standin::classic::Parameter* exporting, standin::classic::Table* tables) {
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
