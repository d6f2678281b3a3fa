// The classic stand-in's exports (librfccm.so, librfc32.dll): each function
// of the classic interface converts its records to the core's and calls the
// core.
#include <cstring>
#include <string>
#include <vector>

#include "sim/rfclib/classic_abi.h"
#include "sim/rfclib/standin.h"

namespace {

// The caller's error handler, called through the core's handler below.
classic::ErrorHandler& caller_handler() {
  static classic::ErrorHandler handler = nullptr;
  return handler;
}

void core_handler(const char* operation) {
  classic::ErrorHandler handler = caller_handler();
  if (handler == nullptr) return;
  std::string name = operation == nullptr ? std::string() : operation;
  handler(name.data());
}

std::vector<RfcParameter> parameters_of(const classic::Parameter* list) {
  std::vector<RfcParameter> out;
  for (const classic::Parameter* p = list; p != nullptr && p->name != nullptr; ++p) {
    out.push_back(
        {static_cast<const char*>(p->name), p->name_length, p->type, p->value_length, p->value});
  }
  out.push_back({nullptr, 0, 0, 0, nullptr});
  return out;
}

std::vector<RfcTable> tables_of(const classic::Table* list) {
  std::vector<RfcTable> out;
  for (const classic::Table* t = list; t != nullptr && t->name != nullptr; ++t) {
    out.push_back({static_cast<const char*>(t->name), t->name_length, t->type,
                   static_cast<ItHandle>(t->table)});
  }
  out.push_back({nullptr, 0, 0, nullptr});
  return out;
}

void copy_text(char* target, std::size_t size, const std::string& text) {
  const std::size_t n = text.size() < size ? text.size() : size - 1;
  std::memset(target, 0, size);
  std::memcpy(target, text.data(), n);
}

void fill_error_ex(classic::ErrorInfoEx* error) {
  if (error == nullptr) return;
  const standin::LastFailure& f = standin::last_failure();
  error->group = f.key == standin::kKeyLogon ? classic::kGroupLogonFailure
                                             : classic::kGroupCommunicationFailure;
  copy_text(error->key, sizeof error->key, f.key);
  copy_text(error->message, sizeof error->message, f.message);
}

}  // namespace

extern "C" {

void CLASSIC_CALL RfcEnvironment(classic::Environment* environment) {
  if (environment == nullptr) return;
  caller_handler() = environment->error_handler;
  const RfcEnvironmentRecord core{environment->error_handler != nullptr ? core_handler : nullptr,
                                  nullptr};
  standin::RfcEnvironment(&core);
}

classic::Handle CLASSIC_CALL RfcOpen(classic::Options* options) {
  if (options == nullptr) return standin::RfcOpen(nullptr);
  ServerOptions server{};
  GatewayOptions gateway{};
  const void* details = nullptr;
  if (options->details != nullptr && options->mode == kRfcModeGateway) {
    const auto* g = static_cast<const classic::GatewayDetails*>(options->details);
    gateway = GatewayOptions{g->gateway_host, g->gateway_service};
    details = &gateway;
  } else if (options->details != nullptr) {
    const auto* s = static_cast<const classic::ServerDetails*>(options->details);
    server = ServerOptions{s->host_name, s->system_number, s->gateway_host, s->gateway_service};
    details = &server;
  }
  const ConnectionOptions core{options->destination, options->mode, details,
                               options->client,      options->user, options->password,
                               options->language,    options->trace};
  return standin::RfcOpen(&core);
}

classic::Handle CLASSIC_CALL RfcOpenEx(char* connect_string, classic::ErrorInfoEx* error) {
  const RfcHandle handle = standin::RfcOpenEx(connect_string, nullptr);
  if (handle == 0) fill_error_ex(error);
  return handle;
}

int CLASSIC_CALL RfcInstallStructure(const char* name, classic::TypeElement* elements,
                                     unsigned count, classic::TypeHandle* type) {
  if (count > 0 && elements == nullptr) return 1;
  std::vector<RfcStructureElement> core;
  core.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const classic::TypeElement& e = elements[i];
    core.push_back({e.name, e.type, e.length, e.decimals, e.unused});
  }
  return standin::RfcInstallStructure(name, core.data(), count, type);
}

int CLASSIC_CALL RfcCall(classic::Handle handle, const char* function,
                         classic::Parameter* exporting, classic::Table* tables) {
  const std::vector<RfcParameter> p = parameters_of(exporting);
  const std::vector<RfcTable> t = tables_of(tables);
  return standin::RfcCall(handle, function, p.data(), t.data());
}

int CLASSIC_CALL RfcReceive(classic::Handle handle, classic::Parameter* importing,
                            classic::Table* tables, char** exception) {
  const std::vector<RfcParameter> p = parameters_of(importing);
  const std::vector<RfcTable> t = tables_of(tables);
  return standin::RfcReceive(handle, p.data(), t.data(), exception);
}

int CLASSIC_CALL RfcLastError(classic::ErrorInfo* error) {
  if (error == nullptr) return 1;
  RfcErrorInfo core;
  std::memset(&core, 0, sizeof core);
  standin::RfcLastError(&core);
  static_assert(sizeof core == sizeof *error);
  std::memcpy(error->key, core.key, sizeof error->key);
  std::memcpy(error->status, core.status, sizeof error->status);
  std::memcpy(error->message, core.message, sizeof error->message);
  std::memcpy(error->internal_status, core.internal_status, sizeof error->internal_status);
  return 0;
}

void CLASSIC_CALL RfcClose(classic::Handle handle) {
  standin::RfcClose(handle);
}

classic::TableHandle CLASSIC_CALL ItCreate(char* name, unsigned row_length, unsigned occurs,
                                           unsigned memory) {
  return standin::ItCreate(name, row_length, occurs, memory);
}

unsigned CLASSIC_CALL ItFill(classic::TableHandle table) {
  return standin::ItFill(static_cast<ItHandle>(table));
}

void* CLASSIC_CALL ItGetLine(classic::TableHandle table, unsigned row) {
  return standin::ItGetLine(static_cast<ItHandle>(table), row);
}

int CLASSIC_CALL ItDelete(classic::TableHandle table) {
  return standin::ItDelete(static_cast<ItHandle>(table));
}

}  // extern "C"
