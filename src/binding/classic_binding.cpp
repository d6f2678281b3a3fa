#include "binding/classic_binding.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "binding/classic_api.h"

namespace velotrix {

namespace {

// The sensor's error handler. The library calls its callback with the
// operation's name alone, so the trampoline it is given finds the handler
// here; RfcEnvironment sets it.
RfcErrorHandler sensor_error_handler = nullptr;

void VELOTRIX_CLASSIC_CALL error_trampoline(char* operation) {
  if (sensor_error_handler != nullptr) sensor_error_handler(operation);
}

char* mutable_text(const char* text) {
  return const_cast<char*>(text);
}

template <std::size_t N, std::size_t M>
void copy_field(char (&target)[N], const char (&source)[M]) {
  constexpr std::size_t n = N < M ? N : M;
  std::memcpy(target, source, n);
  target[N - 1] = '\0';
}

class ClassicLibrary : public RfcLibrary {
 public:
  ClassicLibrary(SharedLibrary library, const classic::Functions& functions)
      : library_(std::move(library)), f_(functions) {}

  void RfcEnvironment(const RfcEnvironmentRecord* environment) override {
    sensor_error_handler = environment != nullptr ? environment->error_handler : nullptr;
    classic::Environment record{sensor_error_handler != nullptr ? error_trampoline : nullptr,
                                nullptr};
    f_.environment(&record);
  }

  RfcHandle RfcOpen(const ConnectionOptions* options) override {
    if (options == nullptr) return f_.open(nullptr);
    classic::ServerOptions server{};
    classic::GatewayOptions gateway{};
    classic::Options record{};
    record.destination = mutable_text(options->destination);
    record.mode = options->mode;
    record.client = mutable_text(options->client);
    record.user = mutable_text(options->user);
    record.password = mutable_text(options->password);
    record.language = mutable_text(options->language);
    record.trace = options->trace;
    if (options->details != nullptr && options->mode == kRfcModeGateway) {
      const auto* details = static_cast<const GatewayOptions*>(options->details);
      gateway = {mutable_text(details->gateway_host), mutable_text(details->gateway_service)};
      record.details = &gateway;
    } else if (options->details != nullptr) {
      const auto* details = static_cast<const ServerOptions*>(options->details);
      server = {mutable_text(details->host_name), details->system_number,
                mutable_text(details->gateway_host), mutable_text(details->gateway_service)};
      record.details = &server;
    }
    return f_.open(&record);
  }

  RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error) override {
    std::string text = connect_string != nullptr ? connect_string : "";
    classic::ErrorInfoEx record{};
    const RfcHandle handle = f_.open_ex(text.data(), &record);
    if (handle == 0 && error != nullptr) {
      *error = RfcErrorInfo{};
      copy_field(error->key, record.key);
      copy_field(error->message, record.message);
    }
    return handle;
  }

  int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                          unsigned element_count, RfcTypeHandle* type_handle) override {
    std::vector<classic::TypeElement> records;
    records.reserve(element_count);
    for (unsigned i = 0; i < element_count; ++i) {
      const RfcStructureElement& e = elements[i];
      records.push_back({e.name, e.type, e.length, e.decimals, 0});
    }
    return f_.install_structure(name, records.data(), element_count, type_handle);
  }

  int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
              const RfcTable* tables) override {
    std::vector<classic::Parameter> parameters = parameter_list(exporting);
    std::vector<classic::TableEntry> entries = table_list(tables);
    return f_.call(handle, function, parameters.data(), entries.data());
  }

  int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
                 char** exception) override {
    std::vector<classic::Parameter> parameters = parameter_list(importing);
    std::vector<classic::TableEntry> entries = table_list(tables);
    return f_.receive(handle, parameters.data(), entries.data(), exception);
  }

  void RfcLastError(RfcErrorInfo* error) override {
    if (error == nullptr) return;
    classic::ErrorInfo record{};
    f_.last_error(&record);
    copy_field(error->key, record.key);
    copy_field(error->status, record.status);
    copy_field(error->message, record.message);
    copy_field(error->internal_status, record.intstat);
  }

  void RfcClose(RfcHandle handle) override { f_.close(handle); }

  ItHandle ItCreate(const char* name, unsigned row_length, unsigned occurs,
                    unsigned memory) override {
    std::string text = name != nullptr ? name : "";
    classic::Table table = f_.it_create(text.data(), row_length, occurs, memory);
    if (table != nullptr) row_lengths_.emplace_back(table, row_length);
    return static_cast<ItHandle>(table);
  }

  unsigned ItFill(ItHandle table) override { return f_.it_fill(table); }

  void* ItGetLine(ItHandle table, unsigned row_number) override {
    return f_.it_get_line(table, row_number);
  }

  int ItDelete(ItHandle table) override {
    const int code = f_.it_delete(table);
    std::erase_if(row_lengths_, [table](const auto& entry) { return entry.first == table; });
    return code;
  }

 private:
  // The list the library reads, ended by an entry without a name.
  static std::vector<classic::Parameter> parameter_list(const RfcParameter* list) {
    std::vector<classic::Parameter> records;
    for (const RfcParameter* p = list; p != nullptr && p->name != nullptr; ++p) {
      records.push_back({p->name, p->name_length, p->type, p->value_length, p->value});
    }
    records.push_back({});
    return records;
  }

  // The table entries with their row length, passed by reference.
  std::vector<classic::TableEntry> table_list(const RfcTable* list) const {
    std::vector<classic::TableEntry> records;
    for (const RfcTable* t = list; t != nullptr && t->name != nullptr; ++t) {
      records.push_back(
          {t->name, t->name_length, t->row_type, row_length_of(t->table), t->table, 0, 0});
    }
    records.push_back({});
    return records;
  }

  unsigned row_length_of(ItHandle table) const {
    for (const auto& [known, length] : row_lengths_) {
      if (known == table) return length;
    }
    return 0;
  }

  SharedLibrary library_;
  classic::Functions f_;
  std::vector<std::pair<classic::Table, unsigned>> row_lengths_;
};

}  // namespace

const char* classic_library_file() {
#ifdef _WIN32
  return "librfc32.dll";
#else
  return "librfccm.so";
#endif
}

std::unique_ptr<RfcLibrary> bind_classic_library(SharedLibrary library, std::string* missing) {
  // Functions holds one pointer per name, in the order of the names.
  classic::Functions functions{};
  char* slots = reinterpret_cast<char*>(&functions);
  for (const char* name : classic::kFunctionNames) {
    void* address = library.function(name);
    if (address == nullptr) {
      *missing = name;
      return nullptr;
    }
    std::memcpy(slots, &address, sizeof address);
    slots += sizeof address;
  }
  return std::make_unique<ClassicLibrary>(std::move(library), functions);
}

}  // namespace velotrix
