#include "binding/netweaver_library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "binding/failure_trace.h"
#include "platform/file.h"
#include "platform/windows_1252.h"

namespace velotrix {

// An internal table of the binding: fixed-length rows, which keep their
// place while rows are appended.
struct RfcTableData {
  std::string name;
  unsigned row_length = 0;
  std::deque<std::string> rows;
};

namespace {

constexpr const char* kOpen = "RfcOpen";
constexpr const char* kOpenEx = "RfcOpenEx";
constexpr const char* kCall = "RfcCall";
constexpr const char* kReceive = "RfcReceive";
constexpr std::string_view kDestinationFile = "SapRfc.ini";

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

template <std::size_t N>
void copy_units(NwChar (&field)[N], std::string_view text) {
  const std::u16string units = utf16_from_windows_1252(text.substr(0, N - 1));
  std::copy(units.begin(), units.end(), field);
  field[units.size()] = u'\0';
}

// The error record of a failure the binding finds itself, in the
// library's own terms.
NwErrorInfo own_error(NwReturnCode code, std::string_view reason) {
  NwErrorInfo error{};
  error.code = code;
  error.group = NwErrorGroup::kExternalApplicationFailure;
  copy_units(error.key,
             code == NwReturnCode::kInvalidHandle ? "RFC_INVALID_HANDLE" : "RFC_INVALID_PARAMETER");
  copy_units(error.message, reason);
  return error;
}

// A function that answered null failed even when the library left the
// record's code at OK.
void settle(NwErrorInfo* error) {
  if (error->code == NwReturnCode::kOk) error->code = NwReturnCode::kUnknownError;
}

std::u16string utf16(std::string_view text) {
  return utf16_from_windows_1252(text);
}

std::u16string name_of(const char* name, unsigned length) {
  return name == nullptr ? std::u16string() : utf16(std::string_view(name, length));
}

std::string shown_name(const char* name, unsigned length) {
  return name == nullptr ? std::string() : std::string(name, length);
}

// Copies `text` into a fixed field of the classic record, cut to leave room for the NUL.
template <std::size_t N>
void copy_field(char (&field)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

bool is_list_end(const RfcParameter* parameter) {
  return parameter == nullptr || parameter->name == nullptr;
}

bool is_list_end(const RfcTable* table) {
  return table == nullptr || table->name == nullptr;
}

// How many bytes of a field of `length` at `offset` lie within a row of `row_length`.
std::size_t within_row(std::size_t row_length, std::size_t offset, std::size_t length) {
  return offset >= row_length ? 0 : std::min(length, row_length - offset);
}

// True for OK; otherwise the record takes the function's return code.
bool ok(NwReturnCode code, NwErrorInfo* error) {
  if (code == NwReturnCode::kOk) return true;
  error->code = code;
  return false;
}

bool refuse(NwErrorInfo* error, NwReturnCode code, std::string_view reason) {
  *error = own_error(code, reason);
  return false;
}

}  // namespace

int seam_return_code(NwReturnCode code) {
  switch (code) {
    case NwReturnCode::kOk:
      return kRfcOk;
    case NwReturnCode::kAbapException:
      return kRfcException;
    case NwReturnCode::kAbapMessage:
    case NwReturnCode::kAbapRuntimeFailure:
      return kRfcSystemException;
    default:
      return kRfcFailure;
  }
}

const char* classic_error_key(std::string_view operation, NwReturnCode code) {
  if (operation == kOpen || operation == kOpenEx) {
    return code == NwReturnCode::kLogonFailure ? "RFC_ERROR_LOGON_FAILURE"
                                               : "RFC_ERROR_COMMUNICATION";
  }
  if (is_broken_connection(code)) return "RFC_ERROR_COMMUNICATION";
  if (code == NwReturnCode::kAbapException) return "RFC_ERROR_APPLICATION_EXCEPTION";
  return "RFC_ERROR_SYSTEM_FAILURE";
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

NetWeaverLibrary::NetWeaverLibrary(const NetWeaverFunctions& functions, SharedLibrary library)
    : library_(std::move(library)), functions_(functions) {}

NetWeaverLibrary::~NetWeaverLibrary() {
  RfcClose(0);
}

// The library has no error callback. The binding keeps the sensor's handler
// and calls it itself for a connection that breaks during a call, where the
// classic library calls it, so that a run ends the same through either.
void NetWeaverLibrary::RfcEnvironment(const RfcEnvironmentRecord* environment) {
  error_handler_ = environment != nullptr ? environment->error_handler : nullptr;
}

RfcHandle NetWeaverLibrary::RfcOpen(const ConnectionOptions* options) {
  OpenParameters parameters;
  std::string reason;
  if (!parameters_from_options(options, &parameters, &reason)) {
    fail(kOpen, own_error(NwReturnCode::kInvalidParameter, reason));
    return 0;
  }
  return open(kOpen, parameters);
}

RfcHandle NetWeaverLibrary::RfcOpenEx(const char* connect_string, RfcErrorInfo* error) {
  std::string ini_text;
  const bool read = read_file(kDestinationFile, &ini_text);
  OpenParameters parameters;
  std::string reason = "invalid connect string";
  RfcHandle handle = 0;
  if (connect_string != nullptr &&
      parameters_from_destination(connect_string, read ? &ini_text : nullptr, &parameters,
                                  &reason)) {
    handle = open(kOpenEx, parameters);
  } else {
    fail(kOpenEx, own_error(NwReturnCode::kInvalidParameter, reason));
  }
  if (handle == 0 && error != nullptr) RfcLastError(error);
  return handle;
}

RfcHandle NetWeaverLibrary::open(const char* operation, const OpenParameters& parameters) {
  // All texts first, so that the records point at values that stay in place.
  std::vector<std::u16string> texts;
  texts.reserve(2 * parameters.size());
  for (const OpenParameter& parameter : parameters) {
    texts.push_back(utf16(parameter.name));
    texts.push_back(utf16(parameter.value));
  }
  std::vector<NwConnectionParameter> records;
  for (std::size_t index = 0; index + 1 < texts.size(); index += 2) {
    records.push_back({texts[index].c_str(), texts[index + 1].c_str()});
  }
  NwErrorInfo error{};
  const NwConnectionHandle library_handle =
      functions_.open_connection(records.data(), static_cast<unsigned>(records.size()), &error);
  if (library_handle == nullptr) {
    settle(&error);
    fail(operation, error);
    return 0;
  }
  const RfcHandle handle = next_handle_++;
  connections_[handle].library_handle = library_handle;
  return handle;
}

int NetWeaverLibrary::RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                                          unsigned element_count, RfcTypeHandle* type_handle) {
  if (name == nullptr || type_handle == nullptr || (elements == nullptr && element_count != 0)) {
    return kRfcFailure;
  }
  Structure structure;
  std::size_t offset = 0;  // the elements lie one after the other
  for (unsigned index = 0; index < element_count; ++index) {
    const RfcStructureElement& element = elements[index];
    if (element.name == nullptr) return kRfcFailure;
    structure.push_back({utf16(element.name), element.type, offset, element.length});
    offset += element.length;
  }
  structures_.push_back(std::move(structure));
  *type_handle = static_cast<RfcTypeHandle>(structures_.size());
  return kRfcOk;
}

int NetWeaverLibrary::RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
                              const RfcTable* tables) {
  Connection* connection = find(handle);
  if (connection == nullptr) {
    return fail(kCall, own_error(NwReturnCode::kInvalidHandle,
                                 "invalid connection handle " + std::to_string(handle)));
  }
  if (function == nullptr) {
    return fail(kCall, own_error(NwReturnCode::kInvalidParameter, "no function name given"));
  }
  destroy_pending(connection);  // a call whose answer nobody received

  NwErrorInfo error{};
  const NwFunctionDescriptionHandle description =
      functions_.get_function_desc(connection->library_handle, utf16(function).c_str(), &error);
  if (description == nullptr) {
    settle(&error);
    return call_failed(kCall, error);
  }
  const NwDataHandle container = functions_.create_function(description, &error);
  if (container == nullptr) {
    settle(&error);
    return call_failed(kCall, error);
  }
  bool sent = true;
  for (const RfcParameter* p = exporting; sent && !is_list_end(p); ++p) {
    sent = set_exporting(container, *p, &error);
  }
  for (const RfcTable* t = tables; sent && !is_list_end(t); ++t) {
    sent = send_rows(container, *t, &error);
  }
  if (!sent) {
    NwErrorInfo ignored{};
    functions_.destroy_function(container, &ignored);
    return call_failed(kCall, error);
  }
  connection->pending_function = container;
  return kRfcOk;
}

bool NetWeaverLibrary::set_value(NwDataHandle container, const std::u16string& name, unsigned type,
                                 const char* bytes, std::size_t length, NwErrorInfo* error) {
  const auto unsigned_length = static_cast<unsigned>(length);
  switch (type) {
    case kRfcTypeChar: {
      const std::u16string value = utf16(std::string_view(bytes, length));
      return ok(functions_.set_chars(container, name.c_str(), value.data(), unsigned_length, error),
                error);
    }
    case kRfcTypeBytes:
      return ok(functions_.set_bytes(container, name.c_str(),
                                     reinterpret_cast<const unsigned char*>(bytes), unsigned_length,
                                     error),
                error);
    case kRfcTypeInteger: {
      std::int32_t value = 0;
      std::memcpy(&value, bytes, std::min(sizeof value, length));
      return ok(functions_.set_int(container, name.c_str(), value, error), error);
    }
    default:
      return refuse(error, NwReturnCode::kInvalidParameter,
                    "value type " + std::to_string(type) + " not supported");
  }
}

bool NetWeaverLibrary::get_value(NwDataHandle container, const std::u16string& name, unsigned type,
                                 char* bytes, std::size_t length, NwErrorInfo* error) {
  const auto unsigned_length = static_cast<unsigned>(length);
  switch (type) {
    case kRfcTypeChar: {
      std::u16string value(length, u' ');
      if (!ok(functions_.get_chars(container, name.c_str(), value.data(), unsigned_length, error),
              error)) {
        return false;
      }
      const std::string text = windows_1252_from_utf16(value);
      std::memcpy(bytes, text.data(), length);
      return true;
    }
    case kRfcTypeBytes:
      return ok(
          functions_.get_bytes(container, name.c_str(), reinterpret_cast<unsigned char*>(bytes),
                               unsigned_length, error),
          error);
    case kRfcTypeInteger: {
      std::int32_t value = 0;
      if (!ok(functions_.get_int(container, name.c_str(), &value, error), error)) return false;
      std::memcpy(bytes, &value, std::min(sizeof value, length));
      return true;
    }
    default:
      return refuse(error, NwReturnCode::kInvalidParameter,
                    "value type " + std::to_string(type) + " not supported");
  }
}

bool NetWeaverLibrary::set_exporting(NwDataHandle function, const RfcParameter& parameter,
                                     NwErrorInfo* error) {
  if (parameter.value == nullptr && parameter.value_length != 0) {
    return refuse(error, NwReturnCode::kInvalidParameter,
                  "no value for " + shown_name(parameter.name, parameter.name_length));
  }
  return set_value(function, name_of(parameter.name, parameter.name_length), parameter.type,
                   static_cast<const char*>(parameter.value), parameter.value_length, error);
}

bool NetWeaverLibrary::get_importing(NwDataHandle function, const RfcParameter& parameter,
                                     NwErrorInfo* error) {
  if (parameter.value == nullptr && parameter.value_length != 0) {
    return refuse(error, NwReturnCode::kInvalidParameter,
                  "no value for " + shown_name(parameter.name, parameter.name_length));
  }
  // Written only once the value arrived whole.
  std::string value(parameter.value_length, ' ');
  if (!get_value(function, name_of(parameter.name, parameter.name_length), parameter.type,
                 value.data(), value.size(), error)) {
    return false;
  }
  if (!value.empty()) std::memcpy(parameter.value, value.data(), value.size());
  return true;
}

bool NetWeaverLibrary::table_parts(const RfcTable& table, const Structure** structure,
                                   RfcTableData** rows, NwErrorInfo* error) const {
  *structure = this->structure(table.row_type);
  *rows = find_table(table.table);
  const std::string name = shown_name(table.name, table.name_length);
  if (*structure == nullptr) {
    return refuse(error, NwReturnCode::kInvalidParameter, "no row type for table " + name);
  }
  if (*rows == nullptr) {
    return refuse(error, NwReturnCode::kInvalidHandle, "no internal table for table " + name);
  }
  return true;
}

bool NetWeaverLibrary::send_rows(NwDataHandle function, const RfcTable& table, NwErrorInfo* error) {
  const Structure* structure = nullptr;
  RfcTableData* rows = nullptr;
  if (!table_parts(table, &structure, &rows, error)) return false;
  if (rows->rows.empty()) return true;
  NwTableHandle library_table = nullptr;
  if (!ok(functions_.get_table(function, name_of(table.name, table.name_length).c_str(),
                               &library_table, error),
          error)) {
    return false;
  }
  for (const std::string& row : rows->rows) {
    const NwDataHandle library_row = functions_.append_new_row(library_table, error);
    if (library_row == nullptr) {
      settle(error);
      return false;
    }
    if (!set_row(library_row, *structure, row, error)) return false;
  }
  return true;
}

bool NetWeaverLibrary::set_row(NwDataHandle row, const Structure& structure,
                               const std::string& bytes, NwErrorInfo* error) {
  for (const Element& element : structure) {
    // A field the row does not reach whole is sent blank-filled.
    std::string field(element.length, ' ');
    const std::size_t inside = within_row(bytes.size(), element.offset, element.length);
    if (inside != 0) field.replace(0, inside, bytes, element.offset, inside);
    if (!set_value(row, element.name, element.type, field.data(), field.size(), error)) {
      return false;
    }
  }
  return true;
}

bool NetWeaverLibrary::receive_rows(NwDataHandle function, const RfcTable& table,
                                    NwErrorInfo* error) {
  const Structure* structure = nullptr;
  RfcTableData* rows = nullptr;
  if (!table_parts(table, &structure, &rows, error)) return false;
  NwTableHandle library_table = nullptr;
  unsigned count = 0;
  if (!ok(functions_.get_table(function, name_of(table.name, table.name_length).c_str(),
                               &library_table, error),
          error) ||
      !ok(functions_.get_row_count(library_table, &count, error), error)) {
    return false;
  }
  // A table parameter comes back whole, the rows sent included: its rows
  // take the place of those the table held.
  rows->rows.clear();
  for (unsigned index = 0; index < count; ++index) {
    if (!ok(functions_.move_to(library_table, index, error), error)) return false;
    const NwDataHandle library_row = functions_.get_current_row(library_table, error);
    if (library_row == nullptr) {
      settle(error);
      return false;
    }
    std::string row(rows->row_length, ' ');
    if (!get_row(library_row, *structure, &row, error)) return false;
    rows->rows.push_back(std::move(row));
  }
  return true;
}

bool NetWeaverLibrary::get_row(NwDataHandle row, const Structure& structure, std::string* bytes,
                               NwErrorInfo* error) {
  for (const Element& element : structure) {
    std::string field(element.length, ' ');
    if (!get_value(row, element.name, element.type, field.data(), field.size(), error)) {
      return false;
    }
    // A field beyond the row's end is cut there.
    const std::size_t inside = within_row(bytes->size(), element.offset, element.length);
    if (inside != 0) bytes->replace(element.offset, inside, field, 0, inside);
  }
  return true;
}

int NetWeaverLibrary::RfcReceive(RfcHandle handle, const RfcParameter* importing,
                                 const RfcTable* tables, char** exception) {
  Connection* connection = find(handle);
  if (connection == nullptr) {
    return fail(kReceive, own_error(NwReturnCode::kInvalidHandle,
                                    "invalid connection handle " + std::to_string(handle)));
  }
  const NwDataHandle function = connection->pending_function;
  if (function == nullptr) {
    return fail(kReceive,
                own_error(NwReturnCode::kInvalidParameter, "no call waiting for its answer"));
  }
  connection->pending_function = nullptr;
  const int code = receive(connection->library_handle, function, importing, tables, exception);
  NwErrorInfo ignored{};
  functions_.destroy_function(function, &ignored);
  return code;
}

int NetWeaverLibrary::receive(NwConnectionHandle connection, NwDataHandle function,
                              const RfcParameter* importing, const RfcTable* tables,
                              char** exception) {
  NwErrorInfo error{};
  if (!ok(functions_.invoke(connection, function, &error), &error)) {
    const int code = call_failed(kReceive, error);
    if (code == kRfcException || code == kRfcSystemException) {
      exception_ = library_key_;
      if (exception != nullptr) *exception = exception_.data();
    }
    return code;
  }
  for (const RfcParameter* p = importing; !is_list_end(p); ++p) {
    if (!get_importing(function, *p, &error)) return fail(kReceive, error);
  }
  for (const RfcTable* t = tables; !is_list_end(t); ++t) {
    if (!receive_rows(function, *t, &error)) return fail(kReceive, error);
  }
  return kRfcOk;
}

void NetWeaverLibrary::RfcLastError(RfcErrorInfo* error) {
  if (error == nullptr) return;
  copy_field(error->key, last_error_.key);
  copy_field(error->status, "");
  copy_field(error->message, last_error_.message);
  copy_field(error->internal_status, "");
}

void NetWeaverLibrary::RfcClose(RfcHandle handle) {
  if (handle == 0) {
    while (!connections_.empty()) RfcClose(connections_.begin()->first);
    return;
  }
  Connection* connection = find(handle);
  if (connection == nullptr) return;
  destroy_pending(connection);
  NwErrorInfo ignored{};
  functions_.close_connection(connection->library_handle, &ignored);
  connections_.erase(handle);
}

ItHandle NetWeaverLibrary::ItCreate(const char* name, unsigned row_length, unsigned, unsigned) {
  auto table = std::make_unique<RfcTableData>();
  table->name = name != nullptr ? name : "";
  table->row_length = row_length;
  tables_.push_back(std::move(table));
  return tables_.back().get();
}

unsigned NetWeaverLibrary::ItFill(ItHandle table) {
  const RfcTableData* found = find_table(table);
  return found != nullptr ? static_cast<unsigned>(found->rows.size()) : 0;
}

void* NetWeaverLibrary::ItGetLine(ItHandle table, unsigned row_number) {
  RfcTableData* found = find_table(table);
  if (found == nullptr || row_number == 0 || row_number > found->rows.size()) return nullptr;
  return found->rows[row_number - 1].data();
}

int NetWeaverLibrary::ItDelete(ItHandle table) {
  const auto owned = std::find_if(tables_.begin(), tables_.end(),
                                  [table](const auto& held) { return held.get() == table; });
  if (table == nullptr || owned == tables_.end()) return kRfcFailure;
  tables_.erase(owned);
  return kRfcOk;
}

NetWeaverLibrary::Connection* NetWeaverLibrary::find(RfcHandle handle) {
  const auto found = connections_.find(handle);
  return found != connections_.end() ? &found->second : nullptr;
}

const NetWeaverLibrary::Structure* NetWeaverLibrary::structure(RfcTypeHandle type) const {
  if (type == 0 || type > structures_.size()) return nullptr;
  return &structures_[type - 1];
}

RfcTableData* NetWeaverLibrary::find_table(ItHandle table) const {
  for (const std::unique_ptr<RfcTableData>& held : tables_) {
    if (table != nullptr && held.get() == table) return held.get();
  }
  return nullptr;
}

void NetWeaverLibrary::destroy_pending(Connection* connection) {
  if (connection->pending_function == nullptr) return;
  NwErrorInfo ignored{};
  functions_.destroy_function(connection->pending_function, &ignored);
  connection->pending_function = nullptr;
}

// The record takes the classic library's key for the failure, with status
// and internal status empty as that library leaves them, so that the error
// handler's block reads the same through either library.
int NetWeaverLibrary::fail(const char* operation, const NwErrorInfo& error) {
  library_key_ = text_of_field(error.key, std::size(error.key));
  last_error_.key = classic_error_key(operation, error.code);
  last_error_.message = text_of_field(error.message, std::size(error.message));
  std::string reason = last_error_.message;
  if (reason.empty()) reason = library_key_;
  if (reason.empty()) reason = return_code_name(error.code);
  append_failure_trace(operation, reason);
  return seam_return_code(error.code);
}

int NetWeaverLibrary::call_failed(const char* operation, const NwErrorInfo& error) {
  const int code = fail(operation, error);
  if (is_broken_connection(error.code) && error_handler_ != nullptr) error_handler_(operation);
  return code;
}

}  // namespace velotrix
