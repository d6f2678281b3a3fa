#include "sim/rfclib/core_library.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/rfclib/standin.h"

namespace standin {

namespace {

using velotrix::CallOutcome;
using velotrix::CallTable;
using velotrix::CallValue;
using velotrix::FailedStep;
using velotrix::FailureKind;
using velotrix::FunctionCall;
using velotrix::ValueType;

velotrix::AbortHandler& abort_handler() {
  static velotrix::AbortHandler handler = nullptr;
  return handler;
}

velotrix::LibraryRecord last_error() {
  const LastFailure& f = last_failure();
  return velotrix::LibraryRecord{f.key, std::string(), f.message, std::string()};
}

// A failure with the core's record, its message the reason.
velotrix::RfcFailure recorded(FailureKind kind, FailedStep step, std::string subject = {}) {
  velotrix::RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.subject = std::move(subject);
  failure.record = last_error();
  failure.reason = failure.record->message;
  failure.traced = true;
  return failure;
}

// The core's error callback: the abort handler, with the last error.
void on_broken_connection(const char* operation) {
  velotrix::AbortHandler handler = abort_handler();
  if (handler == nullptr) return;
  handler(
      recorded(FailureKind::kConnectionBroken, velotrix::step_of_operation(operation), operation));
}

const char* text_or_null(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

std::string connect_string(const velotrix::OpenRequest& request) {
  return "CLIENT=" + request.client + " USER=" + request.user + " PASSWD=" + request.password +
         " LANG=" + request.language + " DEST=" + request.destination;
}

// RfcOpenEx for a destination; RfcOpen with the options of the route else.
Handle open_handle(const velotrix::OpenRequest& request) {
  if (request.route == velotrix::OpenRoute::kDestination) {
    return open_destination(connect_string(request).c_str());
  }
  const Partner partner =
      request.route == velotrix::OpenRoute::kGateway
          ? Partner{true, text_or_null(request.gateway_host), 0,
                    text_or_null(request.gateway_service)}
          : Partner{false, text_or_null(request.host_name), request.system_number, nullptr};
  const wire::OpenRequest logon{wire::OpenVia::rfc_open, request.client, request.user,
                                request.password, request.language};
  return open_connection(partner, logon, "RfcOpen");
}

wire::ValueKind kind_of(ValueType type) {
  switch (type) {
    case ValueType::kBytes:
      return wire::ValueKind::bytes;
    case ValueType::kInteger:
      return wire::ValueKind::integer;
    case ValueType::kChar:
      break;
  }
  return wire::ValueKind::chars;
}

// The core's view of a value: characters and bytes in `text`, at its
// width; an integer in `integer`.
Parameter parameter_of(CallValue& value) {
  if (value.type == ValueType::kInteger) {
    return Parameter{value.name, wire::ValueKind::integer, &value.integer, sizeof value.integer};
  }
  return Parameter{value.name, kind_of(value.type), value.text.data(),
                   static_cast<unsigned>(value.text.size())};
}

std::vector<Parameter> parameters_of(std::vector<CallValue>& values) {
  std::vector<Parameter> list;
  for (CallValue& value : values) list.push_back(parameter_of(value));
  return list;
}

FailureKind kind_of(int code) {
  switch (code) {
    case kFailure:
      return FailureKind::kRejected;
    case kException:
      return FailureKind::kAbapException;
    case kSystemException:
      return FailureKind::kSystemException;
    default:
      return FailureKind::kOtherCode;
  }
}

// A call that failed at `step` has the library's record and its message as
// the reason.
CallOutcome outcome_of(int code, FailedStep step, const char* exception) {
  CallOutcome outcome;
  if (code == kOk) return outcome;
  outcome.failure = recorded(kind_of(code), step);
  if ((code == kException || code == kSystemException) && exception != nullptr) {
    outcome.failure->exception = exception;
  }
  return outcome;
}

// The step of the library's own that failed: the run cannot go on after it.
struct Fault {
  FailedStep step = FailedStep::kInLibrary;
  std::string table;
};

// The run cannot go on after `fault`: the outcome names it, with the
// library's record (which a library fault leaves as it was). A call that
// failed gives way to it.
void abort_after(const Fault& fault, CallOutcome& outcome) {
  outcome.failure = recorded(FailureKind::kLibraryFault, fault.step, fault.table);
}

// The call's tables, created as the sensor creates them; those still there
// (one whose deletion failed among them) are released with the object,
// past the library faults, so that nothing a test injects leaks.
class CallTables {
 public:
  CallTables() = default;
  CallTables(const CallTables&) = delete;
  CallTables& operator=(const CallTables&) = delete;
  ~CallTables() {
    for (Table* table : tables_) delete_table(table);
  }

  // Creates a table per table parameter; the failing operation, if any.
  std::optional<Fault> create(const std::vector<CallTable>& tables) {
    for (const CallTable& table : tables) {
      Table* created = it_create(table.name.c_str(), static_cast<unsigned>(table.row_length()));
      if (created == nullptr) return Fault{FailedStep::kCreateTable, table.name};
      tables_.push_back(created);
      entries_.push_back({table.name, created});
    }
    return std::nullopt;
  }

  // The rows that came back, each the values of the used fields; the
  // failing operation, if any.
  std::optional<Fault> read(std::vector<CallTable>& tables) const {
    for (std::size_t i = 0; i < tables.size(); ++i) {
      tables[i].rows.clear();
      for (unsigned row = 1; row <= table_row_count(tables_[i]); ++row) {
        const void* line = it_get_line(tables_[i], row);
        if (line == nullptr) return Fault{FailedStep::kReadRows, tables[i].name};
        const char* bytes = static_cast<const char*>(line);
        velotrix::CallRow& values = tables[i].rows.emplace_back();
        std::size_t offset = 0;
        for (const velotrix::RowField& field : tables[i].fields) {
          if (field.used) values.emplace_back(bytes + offset, field.length);
          offset += field.length;
        }
      }
    }
    return std::nullopt;
  }

  // Deletes the tables in their order; the failing operation, if any.
  std::optional<Fault> remove(const std::vector<CallTable>& tables) {
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      if (it_delete(tables_[i]) != 0) {
        tables_.erase(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(i));
        return Fault{FailedStep::kDeleteTable, tables[i].name};
      }
    }
    tables_.clear();
    return std::nullopt;
  }

  const std::vector<TableParameter>& entries() const { return entries_; }

 private:
  std::vector<Table*> tables_;
  std::vector<TableParameter> entries_;
};

class CoreConnection : public velotrix::RfcConnection {
 public:
  CoreConnection(Handle handle, std::map<std::string, TypeHandle>* structures)
      : handle_(handle), structures_(structures) {}
  CoreConnection(const CoreConnection&) = delete;
  CoreConnection& operator=(const CoreConnection&) = delete;
  ~CoreConnection() override { close_connection(handle_); }

  unsigned number() const override { return handle_; }

  CallOutcome call(FunctionCall& call, velotrix::CallProgress& progress) override {
    CallTables tables;
    CallOutcome outcome;
    std::optional<Fault> failed = tables.create(call.tables);
    if (!failed) failed = install_structures(call.tables);
    if (failed) {
      abort_after(*failed, outcome);
      return outcome;
    }
    const std::vector<Parameter> exporting = parameters_of(call.exporting);
    const std::vector<Parameter> importing = parameters_of(call.importing);
    int code = send_call(handle_, call.function.c_str(), exporting, tables.entries());
    progress.sent();
    char* exception = nullptr;
    FailedStep step = FailedStep::kSend;
    if (code == kOk) {
      step = FailedStep::kReceive;
      code = receive_answer(handle_, importing, tables.entries(), &exception);
      progress.received();
    }
    outcome = outcome_of(code, step, exception);
    if (code == kOk) failed = tables.read(call.tables);
    if (!failed) failed = tables.remove(call.tables);
    if (failed) abort_after(*failed, outcome);
    return outcome;
  }

 private:
  // The tables' row structures, each installed once; the failing
  // operation, if any.
  std::optional<Fault> install_structures(const std::vector<CallTable>& tables) {
    for (const CallTable& table : tables) {
      if (structures_->count(table.structure) > 0) continue;
      TypeHandle type = 0;
      if (install_structure(table.structure.c_str(), &type) != 0) {
        return Fault{FailedStep::kInstallStructure, table.structure};
      }
      structures_->emplace(table.structure, type);
    }
    return std::nullopt;
  }

  Handle handle_;
  std::map<std::string, TypeHandle>* structures_;
};

}  // namespace

void CoreLibrary::set_abort_handler(velotrix::AbortHandler handler) {
  abort_handler() = handler;
  set_error_callback(handler != nullptr ? on_broken_connection : nullptr);
}

velotrix::OpenOutcome CoreLibrary::open(const velotrix::OpenRequest& request) {
  const Handle handle = open_handle(request);
  if (handle == 0) {
    const bool refused = last_failure().key == "RFC_ERROR_LOGON_FAILURE";
    const FailedStep step = request.route == velotrix::OpenRoute::kDestination
                                ? FailedStep::kOpenDestination
                                : FailedStep::kOpen;
    return velotrix::OpenOutcome{
        nullptr,
        recorded(refused ? FailureKind::kLogonRefused : FailureKind::kConnectionBroken, step)};
  }
  return velotrix::OpenOutcome{std::make_unique<CoreConnection>(handle, &structures_), {}};
}

void CoreLibrary::close_all() {
  close_connection(0);
}

}  // namespace standin
