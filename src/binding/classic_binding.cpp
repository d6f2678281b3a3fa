#include "binding/classic_binding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/classic_api.h"
#include "binding/classic_call.h"

namespace velotrix {

namespace {

class ClassicConnection;

// What the library object and its connections share: the loaded library,
// its functions, what its calls keep and the connections still open. A
// connection that outlives the library object keeps the library loaded.
struct ClassicState {
  SharedLibrary library;  // first in, last out: unloaded after the rest
  classic::Functions functions{};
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

void VELOTRIX_CLASSIC_CALL abort_trampoline(char* operation) {
  const AbortTarget target = abort_target;
  if (target.handler == nullptr || target.state == nullptr) return;
  target.handler(operation != nullptr ? operation : "",
                 classic_last_error(target.state->functions));
}

ClassicState::~ClassicState() {
  if (abort_target.state == this) abort_target = AbortTarget{};
}

void ClassicState::close(const ClassicConnection* connection, classic::Handle handle) {
  const auto found = std::find(open.begin(), open.end(), connection);
  if (found == open.end()) return;
  open.erase(found);
  functions.close(handle);
}

class ClassicConnection final : public RfcConnection {
 public:
  ClassicConnection(std::shared_ptr<ClassicState> state, classic::Handle handle)
      : state_(std::move(state)), handle_(handle) {}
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
};

// A text that holds a password, joined from its parts into one buffer that
// is overwritten before its memory is given back.
class SecretText {
 public:
  explicit SecretText(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (const std::string_view part : parts) length += part.size();
    text_.reserve(length);  // no reallocation leaves a copy behind
    for (const std::string_view part : parts) text_ += part;
  }
  ~SecretText() {
    volatile char* bytes = text_.data();
    for (std::size_t i = 0; i < text_.size(); ++i) bytes[i] = '\0';
  }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  char* data() { return text_.data(); }

 private:
  std::string text_;
};

char* text_or_null(const std::optional<std::string>& text) {
  return text.has_value() ? classic::library_text(*text) : nullptr;
}

// RfcOpen with the option record of the route: an application server's
// details (mode 0) or a gateway's (mode 1).
classic::Handle open_with_options(const classic::Functions& f, const OpenRequest& request) {
  classic::ServerOptions server{text_or_null(request.host_name), request.system_number,
                                text_or_null(request.gateway_host),
                                text_or_null(request.gateway_service)};
  classic::GatewayOptions gateway{text_or_null(request.gateway_host),
                                  text_or_null(request.gateway_service)};
  const bool through_gateway = request.route == OpenRoute::kGateway;
  classic::Options options{};
  options.destination = classic::library_text(request.destination);
  options.mode = through_gateway ? classic::kModeGateway : classic::kModeServer;
  options.details = through_gateway ? static_cast<void*>(&gateway) : static_cast<void*>(&server);
  options.client = classic::library_text(request.client);
  options.user = classic::library_text(request.user);
  options.password = classic::library_text(request.password);
  options.language = classic::library_text(request.language);
  options.trace = 0;
  return f.open(&options);
}

// RfcOpenEx with the connect string of the destination, which the library
// looks up in SapRfc.ini. On failure `reason` gets the message of the
// library's error record, when it has one.
classic::Handle open_destination(const classic::Functions& f, const OpenRequest& request,
                                 std::string* reason) {
  SecretText connect({"CLIENT=", request.client, " USER=", request.user, " PASSWD=",
                      request.password, " LANG=", request.language, " DEST=", request.destination});
  classic::ErrorInfoEx error{};
  const classic::Handle handle = f.open_ex(connect.data(), &error);
  if (handle == 0) *reason = classic::record_text(error.message);
  return handle;
}

class ClassicLibrary final : public RfcLibrary {
 public:
  explicit ClassicLibrary(std::shared_ptr<ClassicState> state) : state_(std::move(state)) {}

  void set_abort_handler(AbortHandler handler) override {
    abort_target = AbortTarget{handler, state_.get()};
    classic::Environment environment{handler != nullptr ? abort_trampoline : nullptr, nullptr};
    state_->functions.environment(&environment);
  }

  OpenOutcome open(const OpenRequest& request) override {
    const classic::Functions& f = state_->functions;
    OpenOutcome outcome;
    const classic::Handle handle = request.route == OpenRoute::kDestination
                                       ? open_destination(f, request, &outcome.reason)
                                       : open_with_options(f, request);
    if (handle == 0) {
      if (outcome.reason.empty()) outcome.reason = classic_last_error(f).message;
      return outcome;
    }
    auto connection = std::make_unique<ClassicConnection>(state_, handle);
    state_->open.push_back(connection.get());
    outcome.connection = std::move(connection);
    return outcome;
  }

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
