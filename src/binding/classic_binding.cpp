#include "binding/classic_binding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/classic_api.h"
#include "binding/classic_call.h"
#include "binding/classic_connect_string.h"
#include "platform/environment.h"

namespace velotrix {

namespace {

class ClassicConnection;

// What the library object and its connections share: the loaded library,
// its functions, what its calls keep and the connections still open. A
// connection that outlives the library object keeps the library loaded.
struct ClassicState {
  SharedLibrary library;  // first in, last out: unloaded after the rest
  classic::Functions functions{};
  // The record RfcEnvironment was given, which the library may read on.
  classic::Environment environment{};
  ClassicCallState calls;
  std::vector<const ClassicConnection*> open;

  ClassicState() = default;
  ClassicState(const ClassicState&) = delete;
  ClassicState& operator=(const ClassicState&) = delete;
  ~ClassicState();

  // Closes the connection's handle unless close_all() closed it already:
  // the library never sees a handle twice, nor one it may have given anew.
  void close(const ClassicConnection* connection, classic::Handle handle);
};

// The handler the library's error callback reaches, and the library whose
// last error it passes on. The callback takes no argument of ours, so the
// trampoline finds them here; set_abort_handler() sets them.
struct AbortTarget {
  AbortHandler handler = nullptr;
  const ClassicState* state = nullptr;
};
AbortTarget abort_target;

// The library names the operation in which the connection broke.
RfcFailure broken_in(std::string_view operation, LibraryRecord record) {
  RfcFailure failure;
  failure.kind = FailureKind::kConnectionBroken;
  failure.step = step_of_operation(operation);
  failure.subject = operation;
  failure.reason = record.message;
  failure.record = std::move(record);
  failure.traced = true;
  return failure;
}

void VELOTRIX_CLASSIC_CALL abort_trampoline(char* operation) {
  const AbortTarget target = abort_target;
  if (target.handler == nullptr || target.state == nullptr) return;
  target.handler(broken_in(operation != nullptr ? operation : "",
                           classic_last_error(target.state->functions)));
}

ClassicState::~ClassicState() {
  if (abort_target.state == this) abort_target = AbortTarget{};
  // A table the library would not delete is still the library's, and no
  // longer ours to free: its handle is kept for the rest of the process.
  static std::vector<classic::Table>* const kept = new std::vector<classic::Table>();
  kept->insert(kept->end(), calls.undeleted_tables.begin(), calls.undeleted_tables.end());
}

void ClassicState::close(const ClassicConnection* connection, classic::Handle handle) {
  const auto found = std::find(open.begin(), open.end(), connection);
  if (found == open.end()) return;
  open.erase(found);
  functions.close(handle);
}

// Overwrites a text's bytes before its memory is given back.
void wipe(std::string* text) {
  volatile char* bytes = text->data();
  for (std::size_t i = 0; i < text->size(); ++i) bytes[i] = '\0';
}

// What an open hands the library, which SAP does not document it copies:
// the option records, the texts they point to and the connect string. They
// live on the heap for as long as the connection, so that no address moves
// while the library may still read them; the password's bytes are
// overwritten when they go.
struct OpenRecords {
  std::string destination;
  std::string host_name;
  std::string gateway_host;
  std::string gateway_service;
  std::string client;
  std::string user;
  std::string password;
  std::string language;
  std::string connect;  // RfcOpenEx's, with the password in it
  classic::ServerOptions server{};
  classic::GatewayOptions gateway{};
  classic::Options options{};

  OpenRecords() = default;
  OpenRecords(const OpenRecords&) = delete;
  OpenRecords& operator=(const OpenRecords&) = delete;
  ~OpenRecords() {
    wipe(&password);
    wipe(&connect);
  }
};

// The kept copy of an optional text, or null when it is absent.
char* kept(const std::optional<std::string>& text, std::string* slot) {
  if (!text.has_value()) return nullptr;
  *slot = *text;
  return slot->data();
}

class ClassicConnection final : public RfcConnection {
 public:
  ClassicConnection(std::shared_ptr<ClassicState> state, classic::Handle handle,
                    std::unique_ptr<OpenRecords> records)
      : state_(std::move(state)), handle_(handle), records_(std::move(records)) {}
  // The handle is closed before the records it was opened with go.
  ~ClassicConnection() override { state_->close(this, handle_); }
  ClassicConnection(const ClassicConnection&) = delete;
  ClassicConnection& operator=(const ClassicConnection&) = delete;

  // The library's handle, which it counts 1, 2, 3, ... in the order of opening.
  unsigned number() const override { return handle_; }

  CallOutcome call(FunctionCall& call, CallProgress& progress) override {
    return call_classic_function(state_->functions, handle_, &state_->calls, &call, &progress);
  }

 private:
  std::shared_ptr<ClassicState> state_;
  classic::Handle handle_;
  std::unique_ptr<OpenRecords> records_;
};

// RfcOpen with the option record of the route: an application server's
// details (mode 0) or a gateway's (mode 1).
classic::Handle open_with_options(const classic::Functions& f, const OpenRequest& request,
                                  OpenRecords* r) {
  r->destination = request.destination;
  r->client = request.client;
  r->user = request.user;
  r->password = request.password;
  r->language = request.language;
  char* const gateway_host = kept(request.gateway_host, &r->gateway_host);
  char* const gateway_service = kept(request.gateway_service, &r->gateway_service);
  r->server = {kept(request.host_name, &r->host_name), request.system_number, gateway_host,
               gateway_service};
  r->gateway = {gateway_host, gateway_service};
  const bool through_gateway = request.route == OpenRoute::kGateway;
  classic::Options& options = r->options;
  options.destination = r->destination.data();
  options.mode = through_gateway ? classic::kModeGateway : classic::kModeServer;
  options.details =
      through_gateway ? static_cast<void*>(&r->gateway) : static_cast<void*>(&r->server);
  options.client = r->client.data();
  options.user = r->user.data();
  options.password = r->password.data();
  options.language = r->language.data();
  options.trace = 0;
  return f.open(&options);
}

// The connect string of a destination's open, reserved whole before the
// password goes in.
void build_connect_string(const OpenRequest& request, std::string* connect) {
  const std::pair<std::string_view, std::string_view> words[] = {{"CLIENT", request.client},
                                                                 {"USER", request.user},
                                                                 {"PASSWD", request.password},
                                                                 {"LANG", request.language},
                                                                 {"DEST", request.destination}};
  std::size_t length = 0;
  for (const auto& [key, value] : words) length += connect_word_length(key, value);
  connect->clear();
  connect->reserve(length);
  for (const auto& [key, value] : words) append_connect_word(key, value, connect);
}

// RfcOpenEx with the connect string of the destination, which the library
// looks up in the run's copy of the destination file. On failure `reason`
// gets the message of the library's error record, when it has one.
classic::Handle open_destination(const classic::Functions& f, const OpenRequest& request,
                                 OpenRecords* records, std::string* reason) {
  build_connect_string(request, &records->connect);
  point_classic_library_at(request.destination_copy);
  classic::ErrorInfoEx error{};
  const classic::Handle handle = f.open_ex(records->connect.data(), &error);
  if (handle == 0) *reason = classic::record_text(error.message);
  return handle;
}

// A failed open: refused at the logon, or no connection, by the key of the
// library's record.
RfcFailure open_failure(const OpenRequest& request, std::string reason, LibraryRecord record) {
  RfcFailure failure;
  failure.kind = record.key == "RFC_ERROR_LOGON_FAILURE" ? FailureKind::kLogonRefused
                                                         : FailureKind::kConnectionBroken;
  failure.step =
      request.route == OpenRoute::kDestination ? FailedStep::kOpenDestination : FailedStep::kOpen;
  failure.reason = reason.empty() ? record.message : std::move(reason);
  failure.record = std::move(record);
  failure.traced = true;
  return failure;
}

class ClassicLibrary final : public RfcLibrary {
 public:
  explicit ClassicLibrary(std::shared_ptr<ClassicState> state) : state_(std::move(state)) {}

  void set_abort_handler(AbortHandler handler) override {
    abort_target = AbortTarget{handler, state_.get()};
    state_->environment = {handler != nullptr ? abort_trampoline : nullptr, nullptr};
    state_->functions.environment(&state_->environment);
  }

  OpenOutcome open(const OpenRequest& request) override {
    const classic::Functions& f = state_->functions;
    OpenOutcome outcome;
    auto records = std::make_unique<OpenRecords>();
    const classic::Handle handle =
        request.route == OpenRoute::kDestination
            ? open_destination(f, request, records.get(), &outcome.failure.reason)
            : open_with_options(f, request, records.get());
    if (handle == 0) {
      outcome.failure =
          open_failure(request, std::move(outcome.failure.reason), classic_last_error(f));
      return outcome;
    }
    auto connection = std::make_unique<ClassicConnection>(state_, handle, std::move(records));
    state_->open.push_back(connection.get());
    outcome.connection = std::move(connection);
    return outcome;
  }

  bool wants_destination_copy() const override { return true; }
  bool writes_own_trace() const override { return true; }

  // Handle 0 closes every connection the library has open.
  void close_all() override {
    state_->open.clear();
    state_->functions.close(0);
  }

 private:
  std::shared_ptr<ClassicState> state_;
};

// Looks up every function of kFunctionNames; Functions holds one pointer
// per name, in the order of the names. False when one is missing.
bool resolve_functions(const SharedLibrary& library, classic::Functions* functions,
                       std::string* missing) {
  char* slots = reinterpret_cast<char*>(functions);
  for (const char* name : classic::kFunctionNames) {
    void* address = library.function(name);
    if (address == nullptr) {
      *missing = name;
      return false;
    }
    std::memcpy(slots, &address, sizeof address);
    slots += sizeof address;
  }
  return true;
}

}  // namespace

const char* classic_library_file() {
#ifdef _WIN32
  return "librfc32.dll";
#else
  return "librfccm.so";
#endif
}

// The classic library reads saprfc.ini in the working directory unless
// RFC_INI names another file. Each run gives it a copy of its own, named by
// its full path: one set for another tool is overridden, and no other run of
// the directory replaces the file while this run's library reads it.
void point_classic_library_at(const std::string& destination_copy) {
  std::string path;
  if (!working_directory_file(destination_copy, &path)) path = destination_copy;
  set_environment_variable("RFC_INI", path);
}

std::unique_ptr<RfcLibrary> bind_classic_library(SharedLibrary library, std::string* missing) {
  auto state = std::make_shared<ClassicState>();
  if (!resolve_functions(library, &state->functions, missing)) return nullptr;
  state->library = std::move(library);
  return std::make_unique<ClassicLibrary>(std::move(state));
}

std::unique_ptr<RfcLibrary> bind_classic_functions(const classic::Functions& functions) {
  auto state = std::make_shared<ClassicState>();
  state->functions = functions;
  return std::make_unique<ClassicLibrary>(std::move(state));
}

}  // namespace velotrix
