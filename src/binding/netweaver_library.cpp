#include "binding/netweaver_library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "binding/open_parameters.h"
#include "platform/windows_1252.h"

namespace velotrix {

struct NwFailure {
  NwReturnCode code = NwReturnCode::kUnknownError;
  std::string key;      // the library's key, such as "RFC_INVALID_PARAMETER"
  std::string message;  // the library's message, in Windows-1252
};

// UTF-16 texts, NUL-terminated one after the other. The memory stays from
// one use to the next: only texts longer than any before make it grow.
class NwUtf16Texts {
 public:
  NwUtf16Texts() = default;
  explicit NwUtf16Texts(std::size_t units) : units_(units) {}

  void clear() { used_ = 0; }
  // Appends `text` and a NUL; the offset of its first unit. ASCII, as
  // names are, goes unit for byte.
  std::size_t append(std::string_view text) {
    const std::size_t start = used_;
    if (units_.size() < start + text.size() + 1) units_.resize(2 * (start + text.size() + 1));
    NwChar* at = units_.data() + start;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      *at++ = byte < 0x80 ? char16_t{byte} : windows_1252_character(byte);
    }
    *at = u'\0';
    used_ = start + text.size() + 1;
    return start;
  }
  const NwChar* at(std::size_t offset) const { return units_.data() + offset; }

 private:
  std::vector<NwChar> units_;
  std::size_t used_ = 0;
};

// The buffers of a connection's calls, kept from one call to the next.
struct NwCallBuffers {
  std::vector<NwChar> units;          // character values read
  std::vector<unsigned char> octets;  // raw values read
  NwUtf16Texts name;                  // a value's or table's name
  NwUtf16Texts value;                 // a character value set
  NwUtf16Texts field_names;           // the names of a table's fields
  std::vector<std::size_t> field_name_starts;
  std::vector<std::size_t> field_widths;  // each read field's length in the library's rows
};

// One open connection of the library. It closes itself when it goes, unless
// the library closed it before.
class NetWeaverConnection final : public RfcConnection {
 public:
  NetWeaverConnection(NetWeaverLibrary* library, NwConnectionHandle handle, unsigned number)
      : library_(library), handle_(handle), number_(number) {}
  ~NetWeaverConnection() override {
    if (library_ != nullptr) library_->close(this);
  }
  NetWeaverConnection(const NetWeaverConnection&) = delete;
  NetWeaverConnection& operator=(const NetWeaverConnection&) = delete;

  unsigned number() const override { return number_; }
  CallOutcome call(FunctionCall& call, CallProgress& progress) override;

 private:
  friend class NetWeaverLibrary;

  // The outcome of a failed step; `can_break` for a step in which a
  // connection can break.
  CallOutcome failed(FailedStep step, const NwFailure& failure, bool can_break);
  CallOutcome sending_failed(const NwFailure& failure, CallProgress& progress);
  CallOutcome lookup_failed(const NwFailure& failure, CallProgress& progress);
  CallOutcome invoke_failed(const NwFailure& failure, CallProgress& progress);
  CallOutcome on_closed_connection(CallProgress& progress) const;

  NetWeaverLibrary* library_;  // null once closed
  NwConnectionHandle handle_;
  unsigned number_;
  NwCallBuffers buffers_;
};

namespace {

struct CodeName {
  NwReturnCode code;
  const char* name;
};

constexpr CodeName kReturnCodeNames[] = {
    {NwReturnCode::kOk, "OK"},
    {NwReturnCode::kCommunicationFailure, "COMMUNICATION_FAILURE"},
    {NwReturnCode::kLogonFailure, "LOGON_FAILURE"},
    {NwReturnCode::kAbapRuntimeFailure, "ABAP_RUNTIME_FAILURE"},
    {NwReturnCode::kAbapMessage, "ABAP_MESSAGE"},
    {NwReturnCode::kAbapException, "ABAP_EXCEPTION"},
    {NwReturnCode::kClosed, "CLOSED"},
    {NwReturnCode::kCanceled, "CANCELED"},
    {NwReturnCode::kTimeout, "TIMEOUT"},
    {NwReturnCode::kMemoryInsufficient, "MEMORY_INSUFFICIENT"},
    {NwReturnCode::kInvalidHandle, "INVALID_HANDLE"},
    {NwReturnCode::kNotFound, "NOT_FOUND"},
    {NwReturnCode::kInvalidParameter, "INVALID_PARAMETER"},
    {NwReturnCode::kConversionFailure, "CONVERSION_FAILURE"},
    {NwReturnCode::kBufferTooSmall, "BUFFER_TOO_SMALL"},
    {NwReturnCode::kTableMoveEof, "TABLE_MOVE_EOF"},
    {NwReturnCode::kUnknownError, "UNKNOWN_ERROR"},
    {NwReturnCode::kAuthorizationFailure, "AUTHORIZATION_FAILURE"},
};

// The byte of a code unit; ASCII unit for byte.
char byte_of(char16_t unit) {
  return unit < 0x80 ? static_cast<char>(unit) : windows_1252_byte(unit);
}

// A failure the library reported with `code` and its record.
NwFailure library_failure(NwReturnCode code, const NwErrorInfo& error) {
  return {code, text_of_field(error.key, std::size(error.key)),
          text_of_field(error.message, std::size(error.message))};
}

// A function that answered null failed even when the library left the
// record's code at OK.
NwFailure null_answer_failure(const NwErrorInfo& error) {
  const NwReturnCode code =
      error.code == NwReturnCode::kOk ? NwReturnCode::kUnknownError : error.code;
  return library_failure(code, error);
}

// A failure the binding finds itself, in the library's terms.
NwFailure own_failure(std::string reason) {
  return {NwReturnCode::kInvalidParameter, "RFC_INVALID_PARAMETER", std::move(reason)};
}

// A description record the library fills, with room after it: a library
// whose record is larger than the one declared here writes into the room,
// not past the record.
template <typename Record>
struct RecordWithRoom {
  Record record{};
  unsigned char room[256]{};
};

// The widest row field read, in characters or bytes: a description that
// gives more is not believed, so that no buffer of its size is made.
constexpr unsigned kWidestField = 65535;

// The codes with which a description answers for a name it lacks.
bool is_unknown_name(NwReturnCode code) {
  return code == NwReturnCode::kInvalidParameter || code == NwReturnCode::kNotFound;
}

// The key of a function module the system does not have.
constexpr std::string_view kFunctionNotFound = "FU_NOT_FOUND";

// "KEY: message", either alone when the other is empty.
std::string key_and_message(const NwFailure& failure) {
  if (failure.key.empty()) return failure.message;
  if (failure.message.empty()) return failure.key;
  return failure.key + ": " + failure.message;
}

NwConnectionHandle open_connection(const NetWeaverFunctions& functions,
                                   const OpenParameters& parameters, NwErrorInfo* error) {
  // All texts first, one after the other in one buffer, so that the records
  // point at values that stay in place.
  std::size_t units = 0;
  for (const OpenParameter& parameter : parameters) {
    units += parameter.name.size() + parameter.value.size() + 2;
  }
  NwUtf16Texts texts(units);
  std::vector<std::size_t> starts;
  starts.reserve(2 * parameters.size());
  for (const OpenParameter& parameter : parameters) {
    starts.push_back(texts.append(parameter.name));
    starts.push_back(texts.append(parameter.value));
  }
  std::vector<NwConnectionParameter> records;
  records.reserve(parameters.size());
  for (std::size_t index = 0; index + 1 < starts.size(); index += 2) {
    records.push_back({texts.at(starts[index]), texts.at(starts[index + 1])});
  }
  return functions.open_connection(records.data(), static_cast<unsigned>(records.size()), error);
}

// A function container of one call, destroyed when the value goes.
class FunctionContainer {
 public:
  explicit FunctionContainer(const NetWeaverFunctions& functions) : functions_(functions) {}
  ~FunctionContainer() {
    if (handle_ == nullptr) return;
    NwErrorInfo ignored;  // the library's to write, never read: not cleared first
    functions_.destroy_function(handle_, &ignored);
  }
  FunctionContainer(const FunctionContainer&) = delete;
  FunctionContainer& operator=(const FunctionContainer&) = delete;

  void take(NwDataHandle handle) { handle_ = handle; }
  NwDataHandle handle() const { return handle_; }

 private:
  const NetWeaverFunctions& functions_;
  NwDataHandle handle_ = nullptr;
};

// The library's functions on the containers of one call: a function's values
// and its tables' rows. Each step answers false on failure, which it keeps.
class ContainerSteps {
 public:
  ContainerSteps(const NetWeaverFunctions& functions, NwCallBuffers& buffers,
                 CallProgress& progress)
      : f_(functions), b_(buffers), progress_(progress) {}

  const NwFailure& failure() const { return failure_; }
  // True when the failure was the lookup of the function's description:
  // create() left no description.
  bool lookup_failed() const { return description_ == nullptr; }

  // Describes the function and creates its container into `function`.
  bool create(NwConnectionHandle connection, const std::string& name, FunctionContainer* function);
  // Sets the value when the function's description has it. One it lacks
  // fails the step when the value is required, and is otherwise left out
  // with a note.
  bool set(NwDataHandle container, const std::string& function, const CallValue& value);
  // Written only once the value arrived whole.
  bool get(NwDataHandle container, CallValue* value);
  // Every row of the table, each its fields one after the other at their
  // lengths; the table's rows are replaced only once all arrived. The
  // fields the caller reads are looked up by name in the description of the
  // table's rows and read at the length it gives, then cut or blank-filled
  // to the caller's; a field the description lacks fails the step.
  bool read_rows(NwDataHandle function, CallTable* table);

 private:
  // False with the failure when the library failed; `present` tells
  // whether the description has the parameter.
  bool describes_parameter(const NwChar* name, bool* present);
  bool set_value(NwDataHandle container, const NwChar* name, const CallValue& value);
  // The length of each field the caller reads, from the row type of `rows`.
  bool row_field_widths(NwTableHandle rows, const CallTable& table);
  // True for OK; otherwise the failure of `code` with the record.
  bool checked(NwReturnCode code);
  // True for an answer that is not null; otherwise the failure.
  bool answered(const void* answer);
  bool unsupported(ValueType type);
  // `text` in UTF-16, NUL-terminated, in a buffer the next call reuses.
  const NwChar* name_of(std::string_view text);
  // A value of `type` the library holds at `width` (characters or bytes)
  // into the `length` blanks at `at`: cut, or left blank-filled. The
  // library may have written to them when it failed.
  bool read_value(NwDataHandle container, const NwChar* name, ValueType type, std::size_t width,
                  char* at, std::size_t length);
  bool read_chars(NwDataHandle container, const NwChar* name, std::size_t width, char* at,
                  std::size_t length);
  bool read_bytes(NwDataHandle container, const NwChar* name, std::size_t width, char* at,
                  std::size_t length);
  bool read_integer(NwDataHandle container, const NwChar* name, char* at, std::size_t length);

  const NetWeaverFunctions& f_;
  NwCallBuffers& b_;
  CallProgress& progress_;
  NwErrorInfo error_{};  // the record each function fills, one for the whole call
  NwFailure failure_;
  NwFunctionDescriptionHandle description_ = nullptr;
};

const NwChar* ContainerSteps::name_of(std::string_view text) {
  b_.name.clear();
  return b_.name.at(b_.name.append(text));
}

bool ContainerSteps::checked(NwReturnCode code) {
  if (code == NwReturnCode::kOk) return true;
  failure_ = library_failure(code, error_);
  return false;
}

bool ContainerSteps::answered(const void* answer) {
  if (answer != nullptr) return true;
  failure_ = null_answer_failure(error_);
  return false;
}

bool ContainerSteps::unsupported(ValueType type) {
  failure_ = own_failure("value type " + std::to_string(static_cast<int>(type)) + " not supported");
  return false;
}

bool ContainerSteps::create(NwConnectionHandle connection, const std::string& name,
                            FunctionContainer* function) {
  description_ = f_.get_function_desc(connection, name_of(name), &error_);
  if (!answered(description_)) return false;
  function->take(f_.create_function(description_, &error_));
  return answered(function->handle());
}

bool ContainerSteps::describes_parameter(const NwChar* name, bool* present) {
  RecordWithRoom<NwParameterDescription> description;
  const NwReturnCode code =
      f_.get_parameter_desc_by_name(description_, name, &description.record, &error_);
  *present = code == NwReturnCode::kOk;
  return *present || is_unknown_name(code) || checked(code);
}

bool ContainerSteps::set(NwDataHandle container, const std::string& function,
                         const CallValue& value) {
  const NwChar* name = name_of(value.name);
  bool present = false;
  if (!describes_parameter(name, &present)) return false;
  if (present) return set_value(container, name, value);
  const std::string absent = value.name + " not in " + function;
  if (value.required) {
    failure_ = own_failure("parameter " + absent);
    return false;
  }
  progress_.noted("parameter skipped", absent);
  return true;
}

bool ContainerSteps::set_value(NwDataHandle container, const NwChar* name, const CallValue& value) {
  switch (value.type) {
    case ValueType::kChar: {
      b_.value.clear();
      return checked(f_.set_chars(container, name, b_.value.at(b_.value.append(value.text)),
                                  static_cast<unsigned>(value.text.size()), &error_));
    }
    case ValueType::kBytes:
      return checked(f_.set_bytes(container, name,
                                  reinterpret_cast<const unsigned char*>(value.text.data()),
                                  static_cast<unsigned>(value.text.size()), &error_));
    case ValueType::kInteger:
      return checked(f_.set_int(container, name, value.integer, &error_));
  }
  return unsupported(value.type);
}

bool ContainerSteps::get(NwDataHandle container, CallValue* value) {
  const NwChar* name = name_of(value->name);
  if (value->type == ValueType::kInteger) {
    std::int32_t integer = 0;
    if (!checked(f_.get_int(container, name, &integer, &error_))) return false;
    value->integer = integer;
    return true;
  }
  std::string text(value->text.size(), ' ');
  if (!read_value(container, name, value->type, text.size(), text.data(), text.size())) {
    return false;
  }
  value->text = std::move(text);
  return true;
}

bool ContainerSteps::read_value(NwDataHandle container, const NwChar* name, ValueType type,
                                std::size_t width, char* at, std::size_t length) {
  switch (type) {
    case ValueType::kChar:
      return read_chars(container, name, width, at, length);
    case ValueType::kBytes:
      return read_bytes(container, name, width, at, length);
    case ValueType::kInteger:
      return read_integer(container, name, at, length);
  }
  return unsupported(type);
}

bool ContainerSteps::read_chars(NwDataHandle container, const NwChar* name, std::size_t width,
                                char* at, std::size_t length) {
  // The library blank-fills the whole buffer and adds no NUL.
  b_.units.assign(width, u' ');
  if (!checked(
          f_.get_chars(container, name, b_.units.data(), static_cast<unsigned>(width), &error_))) {
    return false;
  }
  for (std::size_t i = 0; i < std::min(width, length); ++i) at[i] = byte_of(b_.units[i]);
  return true;
}

bool ContainerSteps::read_bytes(NwDataHandle container, const NwChar* name, std::size_t width,
                                char* at, std::size_t length) {
  b_.octets.assign(width, 0);
  if (!checked(
          f_.get_bytes(container, name, b_.octets.data(), static_cast<unsigned>(width), &error_))) {
    return false;
  }
  std::memcpy(at, b_.octets.data(), std::min(width, length));
  return true;
}

bool ContainerSteps::read_integer(NwDataHandle container, const NwChar* name, char* at,
                                  std::size_t length) {
  std::int32_t integer = 0;
  if (!checked(f_.get_int(container, name, &integer, &error_))) return false;
  // The integer's bytes as they lie in memory, the rest of the field blank.
  std::memcpy(at, &integer, std::min(sizeof integer, length));
  return true;
}

bool ContainerSteps::row_field_widths(NwTableHandle rows, const CallTable& table) {
  b_.field_widths.assign(table.fields.size(), 0);
  const NwTypeDescriptionHandle row_type = f_.describe_type(rows, &error_);
  if (!answered(row_type)) return false;
  for (std::size_t at = 0; at < table.fields.size(); ++at) {
    const RowField& field = table.fields[at];
    if (!field.used) continue;
    RecordWithRoom<NwFieldDescription> description;
    const NwReturnCode code = f_.get_field_desc_by_name(
        row_type, b_.field_names.at(b_.field_name_starts[at]), &description.record, &error_);
    if (is_unknown_name(code)) {
      failure_ = own_failure("field " + field.name + " not in " + table.structure);
      return false;
    }
    if (!checked(code)) return false;
    // A length the description leaves at 0 (a string of any length) is read at the caller's.
    const unsigned width = description.record.nuc_length;
    if (width > kWidestField) {
      failure_ = own_failure("field " + field.name + " of " + table.structure + " is " +
                             std::to_string(width) + " long");
      return false;
    }
    b_.field_widths[at] = width > 0 ? width : field.length;
  }
  return true;
}

bool ContainerSteps::read_rows(NwDataHandle function, CallTable* table) {
  // The names of the fields read, once for all rows, in one buffer.
  b_.field_names.clear();
  b_.field_name_starts.clear();
  for (const RowField& field : table->fields) {
    b_.field_name_starts.push_back(field.used ? b_.field_names.append(field.name) : 0);
  }
  NwTableHandle rows = nullptr;
  unsigned count = 0;
  if (!checked(f_.get_table(function, name_of(table->name), &rows, &error_)) ||
      !row_field_widths(rows, *table) || !checked(f_.get_row_count(rows, &count, &error_))) {
    return false;
  }
  // A table parameter comes back whole: its rows take the place of those
  // the table held.
  // The count is the library's: no more than a bound is set aside for it.
  constexpr unsigned kRowsSetAside = 256;
  std::vector<CallRow> received;
  received.reserve(std::min(count, kRowsSetAside));
  const std::size_t columns = table->columns();
  for (unsigned index = 0; index < count; ++index) {
    if (!checked(f_.move_to(rows, index, &error_))) return false;
    const NwDataHandle row = f_.get_current_row(rows, &error_);
    if (!answered(row)) return false;
    // The value of each field the caller reads, blank-filled to its length;
    // a field the caller does not read costs no call.
    CallRow values;
    values.reserve(columns);
    for (std::size_t at = 0; at < b_.field_name_starts.size(); ++at) {
      const RowField& field = table->fields[at];
      if (!field.used) continue;
      std::string& value = values.emplace_back(field.length, ' ');
      if (!read_value(row, b_.field_names.at(b_.field_name_starts[at]), field.type,
                      b_.field_widths[at], value.data(), field.length)) {
        return false;
      }
    }
    received.push_back(std::move(values));
  }
  table->rows = std::move(received);
  return true;
}

// An outcome that is an exception takes the failure's key as its name.
void name_exception(const NwFailure& failure, CallOutcome* outcome) {
  const FailureKind kind = outcome->failure->kind;
  if (kind == FailureKind::kAbapException || kind == FailureKind::kSystemException) {
    outcome->failure->exception = failure.key;
  }
}

// The library's message as the reason; without one, its key, or the name of
// its code.
std::string reason_of(const NwFailure& failure) {
  if (!failure.message.empty()) return failure.message;
  if (!failure.key.empty()) return failure.key;
  return return_code_name(failure.code);
}

RfcFailure failure_of(FailedStep step, const NwFailure& failure, bool can_break) {
  RfcFailure reported;
  reported.kind = failure_kind_of(failure.code, can_break);
  reported.step = step;
  reported.reason = reason_of(failure);
  return reported;
}

}  // namespace

FailureKind failure_kind_of(NwReturnCode code, bool can_break) {
  switch (code) {
    case NwReturnCode::kAbapException:
      return FailureKind::kAbapException;
    case NwReturnCode::kAbapMessage:
    case NwReturnCode::kAbapRuntimeFailure:
      return FailureKind::kSystemException;
    case NwReturnCode::kLogonFailure:
      return FailureKind::kLogonRefused;
    default:
      break;
  }
  return can_break && is_broken_connection(code) ? FailureKind::kConnectionBroken
                                                 : FailureKind::kRejected;
}

bool is_broken_connection(NwReturnCode code) {
  return code == NwReturnCode::kCommunicationFailure || code == NwReturnCode::kClosed;
}

std::string return_code_name(NwReturnCode code) {
  for (const CodeName& entry : kReturnCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return std::to_string(static_cast<int>(code));
}

std::string text_of_field(const NwChar* field, std::size_t units) {
  const std::u16string_view all(field, units);
  return windows_1252_from_utf16(all.substr(0, all.find(u'\0')));
}

// ---- The library ---------------------------------------------------------------

NetWeaverLibrary::NetWeaverLibrary(const NetWeaverFunctions& functions, SharedLibrary library)
    : library_(std::move(library)), functions_(functions) {}

NetWeaverLibrary::~NetWeaverLibrary() {
  close_all();
}

OpenOutcome NetWeaverLibrary::open(const OpenRequest& request) {
  const bool by_destination = request.route == OpenRoute::kDestination;
  const FailedStep step = by_destination ? FailedStep::kOpenDestination : FailedStep::kOpen;
  OpenParameters parameters;
  std::string reason;
  if (!open_parameters(request, by_destination ? &request.destination_text : nullptr, &parameters,
                       &reason)) {
    return {nullptr, failure_of(step, own_failure(std::move(reason)), true)};
  }
  NwErrorInfo error{};
  const NwConnectionHandle handle = open_connection(functions_, parameters, &error);
  if (handle == nullptr) return {nullptr, failure_of(step, null_answer_failure(error), true)};
  auto connection = std::make_unique<NetWeaverConnection>(this, handle, next_number_++);
  open_.push_back(connection.get());
  return {std::move(connection), {}};
}

void NetWeaverLibrary::close_all() {
  while (!open_.empty()) close(open_.front());
}

void NetWeaverLibrary::close(NetWeaverConnection* connection) {
  const auto found = std::find(open_.begin(), open_.end(), connection);
  if (found == open_.end()) return;
  open_.erase(found);
  NwErrorInfo ignored{};
  functions_.close_connection(connection->handle_, &ignored);
  connection->library_ = nullptr;
  connection->handle_ = nullptr;
}

// ---- A connection's calls ---------------------------------------------------------

CallOutcome NetWeaverConnection::call(FunctionCall& call, CallProgress& progress) {
  if (library_ == nullptr) return on_closed_connection(progress);
  const NetWeaverFunctions& functions = library_->functions_;
  ContainerSteps steps(functions, buffers_, progress);
  FunctionContainer function(functions);  // destroyed on every way out

  bool sent = steps.create(handle_, call.function, &function);
  for (auto value = call.exporting.begin(); sent && value != call.exporting.end(); ++value) {
    sent = steps.set(function.handle(), call.function, *value);
  }
  // Tables go out empty: no rows are set.
  if (!sent && steps.lookup_failed()) return lookup_failed(steps.failure(), progress);
  if (!sent) return sending_failed(steps.failure(), progress);
  progress.sent();

  NwErrorInfo error{};
  const NwReturnCode code = functions.invoke(handle_, function.handle(), &error);
  if (code != NwReturnCode::kOk) return invoke_failed(library_failure(code, error), progress);
  progress.received();

  // The values and rows are read from the container the answer filled: no
  // connection can break there.
  for (CallValue& value : call.importing) {
    if (!steps.get(function.handle(), &value)) {
      return failed(FailedStep::kReceive, steps.failure(), false);
    }
  }
  for (CallTable& table : call.tables) {
    if (!steps.read_rows(function.handle(), &table)) {
      return failed(FailedStep::kReceive, steps.failure(), false);
    }
  }
  return {};
}

CallOutcome NetWeaverConnection::failed(FailedStep step, const NwFailure& failure, bool can_break) {
  return {failure_of(step, failure, can_break)};
}

// A connection that broke ends the run, as the classic library's error
// handler does; any other failure is the call's result, after its step.
CallOutcome NetWeaverConnection::sending_failed(const NwFailure& failure, CallProgress& progress) {
  CallOutcome outcome = failed(FailedStep::kSend, failure, true);
  if (outcome.failure->ends_run()) return outcome;
  progress.sent();
  return outcome;
}

// The system's answer to the lookup of the function's description, as the
// reason: its key and message. A function module the system lacks is the
// system exception the classic library reports for it, named by the key.
CallOutcome NetWeaverConnection::lookup_failed(const NwFailure& failure, CallProgress& progress) {
  if (is_broken_connection(failure.code)) return sending_failed(failure, progress);
  NwFailure reported = failure;
  reported.message = key_and_message(failure);
  CallOutcome outcome = sending_failed(reported, progress);
  if (failure.key == kFunctionNotFound) outcome.failure->kind = FailureKind::kSystemException;
  name_exception(failure, &outcome);
  return outcome;
}

CallOutcome NetWeaverConnection::invoke_failed(const NwFailure& failure, CallProgress& progress) {
  CallOutcome outcome = failed(FailedStep::kReceive, failure, true);
  if (outcome.failure->ends_run()) return outcome;
  progress.received();
  name_exception(failure, &outcome);
  return outcome;
}

// A call on a connection the library closed already: failed as the classic
// library fails a call of a handle it does not know.
CallOutcome NetWeaverConnection::on_closed_connection(CallProgress& progress) const {
  RfcFailure failure;
  failure.kind = FailureKind::kRejected;
  failure.step = FailedStep::kSend;
  failure.reason = "invalid connection handle " + std::to_string(number_);
  progress.sent();
  return {std::move(failure)};
}

}  // namespace velotrix
