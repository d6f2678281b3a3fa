// The NetWeaver binding over fake library functions: plain functions of the
// library's pointer types, which keep what they were given and answer what
// the test set up.
#include "binding/netweaver_binding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/netweaver_api.h"
#include "binding/netweaver_functions.h"
#include "binding/netweaver_library.h"
#include "diag/trace_report.h"
#include "platform/file.h"
#include "platform/scratch_directory.h"
#include "platform/windows_1252.h"

namespace velotrix {

namespace {

// ---- The fake library ----------------------------------------------------

struct FakeTable;

// A function's values or a table row.
struct FakeContainer {
  std::map<std::u16string, std::u16string> chars;
  std::map<std::u16string, std::vector<unsigned char>> bytes;
  std::map<std::u16string, std::int32_t> integers;
  std::map<std::u16string, std::unique_ptr<FakeTable>> tables;
  const FakeTable* table = nullptr;  // the table of a row
};

struct FakeTable {
  std::u16string name;  // the table parameter's
  std::vector<std::unique_ptr<FakeContainer>> rows;
  std::size_t current = 0;
};

// A field of a row type's description.
struct FakeField {
  std::u16string name;
  NwType type = NwType::kChar;
  unsigned length = 0;  // nucLength: characters of a CHAR field, bytes otherwise
};
using FakeRowType = std::vector<FakeField>;

using Parameters = std::vector<std::pair<std::u16string, std::u16string>>;

// A function that fails: its code and record (NwReturnCode::kOk: it does not).
struct FakeFailure {
  NwReturnCode code = NwReturnCode::kOk;
  NwErrorInfo error{};
};

struct FakeLibrary {
  std::vector<Parameters> opens;  // the parameters of each open
  FakeFailure open;
  std::uintptr_t last_connection = 0x100;
  std::vector<std::uintptr_t> closed;
  std::vector<std::u16string> described;
  FakeFailure describe;
  FakeFailure create;
  std::u16string set_fails_for;  // the value whose setting fails
  FakeFailure set;
  std::vector<std::unique_ptr<FakeContainer>> functions;  // in the order of creation
  std::size_t destroyed = 0;
  int rows_appended = 0;
  FakeFailure invoke;
  std::function<void(FakeContainer&)> answer;  // fills the function at its invocation
  // The description of the function's parameters has every name but these.
  std::set<std::u16string> parameters_absent;
  std::vector<std::u16string> parameters_asked;
  FakeFailure parameter_lookup;  // fails every lookup of a parameter
  // The row types of the tables by table name; a table without one is not
  // described.
  std::map<std::u16string, FakeRowType> row_types;
  FakeFailure field_lookup;  // fails every lookup of a field
};

FakeLibrary* fake = nullptr;

FakeContainer* container(NwDataHandle handle) {
  return reinterpret_cast<FakeContainer*>(handle);
}

NwDataHandle handle_of(FakeContainer* data) {
  return reinterpret_cast<NwDataHandle>(data);
}

FakeTable* table(NwTableHandle handle) {
  return reinterpret_cast<FakeTable*>(handle);
}

template <std::size_t N>
void put(NwChar (&field)[N], std::u16string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), length, field);
  field[length] = u'\0';
}

NwErrorInfo error_of(NwReturnCode code, NwErrorGroup group, std::u16string_view key,
                     std::u16string_view message) {
  NwErrorInfo error{};
  error.code = code;
  error.group = group;
  put(error.key, key);
  put(error.message, message);
  return error;
}

FakeFailure failure_of(NwReturnCode code, std::u16string_view key, std::u16string_view message) {
  return {code, error_of(code, NwErrorGroup::kExternalRuntimeFailure, key, message)};
}

NwReturnCode unknown_field(const NwChar* name, NwErrorInfo* error) {
  *error = error_of(NwReturnCode::kInvalidParameter, NwErrorGroup::kExternalApplicationFailure,
                    u"RFC_INVALID_PARAMETER", u"field " + std::u16string(name) + u" unknown");
  return NwReturnCode::kInvalidParameter;
}

NwConnectionHandle fake_open(const NwConnectionParameter* parameters, unsigned count,
                             NwErrorInfo* error) {
  Parameters given;
  for (unsigned index = 0; index < count; ++index) {
    given.emplace_back(parameters[index].name, parameters[index].value);
  }
  fake->opens.push_back(given);
  if (fake->open.code != NwReturnCode::kOk) {
    *error = fake->open.error;
    return nullptr;
  }
  return reinterpret_cast<NwConnectionHandle>(++fake->last_connection);
}

NwReturnCode fake_close(NwConnectionHandle connection, NwErrorInfo*) {
  fake->closed.push_back(reinterpret_cast<std::uintptr_t>(connection));
  return NwReturnCode::kOk;
}

NwFunctionDescriptionHandle fake_describe(NwConnectionHandle, const NwChar* name,
                                          NwErrorInfo* error) {
  fake->described.emplace_back(name);
  if (fake->describe.code != NwReturnCode::kOk) {
    *error = fake->describe.error;
    return nullptr;
  }
  return reinterpret_cast<NwFunctionDescriptionHandle>(0x5);
}

NwDataHandle fake_create(NwFunctionDescriptionHandle, NwErrorInfo* error) {
  if (fake->create.code != NwReturnCode::kOk) {
    *error = fake->create.error;
    return nullptr;
  }
  fake->functions.push_back(std::make_unique<FakeContainer>());
  return handle_of(fake->functions.back().get());
}

NwReturnCode fake_destroy(NwDataHandle, NwErrorInfo*) {
  ++fake->destroyed;
  return NwReturnCode::kOk;
}

NwReturnCode fake_invoke(NwConnectionHandle, NwDataHandle function, NwErrorInfo* error) {
  if (fake->invoke.code != NwReturnCode::kOk) {
    *error = fake->invoke.error;
    return fake->invoke.code;
  }
  if (fake->answer) fake->answer(*container(function));
  return NwReturnCode::kOk;
}

// The value whose setting the test makes fail.
bool set_fails(const NwChar* name, NwErrorInfo* error) {
  if (fake->set.code == NwReturnCode::kOk || fake->set_fails_for != name) return false;
  *error = fake->set.error;
  return true;
}

NwReturnCode fake_set_chars(NwDataHandle data, const NwChar* name, const NwChar* value,
                            unsigned length, NwErrorInfo* error) {
  if (set_fails(name, error)) return fake->set.code;
  container(data)->chars[name] = std::u16string(value, length);
  return NwReturnCode::kOk;
}

// The described field `name` of a row's table; null when there is none.
const FakeField* row_field(const FakeContainer& row, const NwChar* name) {
  if (row.table == nullptr) return nullptr;
  const auto type = fake->row_types.find(row.table->name);
  if (type == fake->row_types.end()) return nullptr;
  for (const FakeField& field : type->second) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// A buffer shorter than a row's described field, as the library answers it.
bool too_small(const FakeContainer& data, const NwChar* name, unsigned length, NwErrorInfo* error) {
  const FakeField* field = row_field(data, name);
  if (field == nullptr || length >= field->length) return false;
  *error = error_of(NwReturnCode::kBufferTooSmall, NwErrorGroup::kExternalRuntimeFailure,
                    u"RFC_BUFFER_TOO_SMALL", u"buffer too small for " + std::u16string(name));
  return true;
}

// As the library does: blank-filled, cut to the buffer, no NUL.
NwReturnCode fake_get_chars(NwDataHandle data, const NwChar* name, NwChar* buffer, unsigned length,
                            NwErrorInfo* error) {
  if (too_small(*container(data), name, length, error)) return NwReturnCode::kBufferTooSmall;
  const auto found = container(data)->chars.find(name);
  if (found == container(data)->chars.end()) return unknown_field(name, error);
  for (unsigned index = 0; index < length; ++index) {
    buffer[index] = index < found->second.size() ? found->second[index] : u' ';
  }
  return NwReturnCode::kOk;
}

NwReturnCode fake_set_bytes(NwDataHandle data, const NwChar* name, const unsigned char* value,
                            unsigned length, NwErrorInfo* error) {
  if (set_fails(name, error)) return fake->set.code;
  container(data)->bytes[name] = std::vector<unsigned char>(value, value + length);
  return NwReturnCode::kOk;
}

NwReturnCode fake_get_bytes(NwDataHandle data, const NwChar* name, unsigned char* buffer,
                            unsigned length, NwErrorInfo* error) {
  if (too_small(*container(data), name, length, error)) return NwReturnCode::kBufferTooSmall;
  const auto found = container(data)->bytes.find(name);
  if (found == container(data)->bytes.end()) return unknown_field(name, error);
  for (unsigned index = 0; index < length; ++index) {
    buffer[index] = index < found->second.size() ? found->second[index] : 0;
  }
  return NwReturnCode::kOk;
}

NwReturnCode fake_set_int(NwDataHandle data, const NwChar* name, std::int32_t value,
                          NwErrorInfo* error) {
  if (set_fails(name, error)) return fake->set.code;
  container(data)->integers[name] = value;
  return NwReturnCode::kOk;
}

NwReturnCode fake_get_int(NwDataHandle data, const NwChar* name, std::int32_t* value,
                          NwErrorInfo* error) {
  const auto found = container(data)->integers.find(name);
  if (found == container(data)->integers.end()) return unknown_field(name, error);
  *value = found->second;
  return NwReturnCode::kOk;
}

NwReturnCode fake_get_table(NwDataHandle data, const NwChar* name, NwTableHandle* result,
                            NwErrorInfo*) {
  std::unique_ptr<FakeTable>& held = container(data)->tables[name];
  if (held == nullptr) held = std::make_unique<FakeTable>();
  held->name = name;
  *result = reinterpret_cast<NwTableHandle>(held.get());
  return NwReturnCode::kOk;
}

NwReturnCode fake_row_count(NwTableHandle rows, unsigned* count, NwErrorInfo*) {
  *count = static_cast<unsigned>(table(rows)->rows.size());
  return NwReturnCode::kOk;
}

NwReturnCode fake_move_to(NwTableHandle rows, unsigned index, NwErrorInfo* error) {
  if (index >= table(rows)->rows.size()) {
    *error = error_of(NwReturnCode::kTableMoveEof, NwErrorGroup::kExternalRuntimeFailure,
                      u"RFC_TABLE_MOVE_EOF", u"beyond the last row");
    return NwReturnCode::kTableMoveEof;
  }
  table(rows)->current = index;
  return NwReturnCode::kOk;
}

NwDataHandle fake_current_row(NwTableHandle rows, NwErrorInfo*) {
  return handle_of(table(rows)->rows[table(rows)->current].get());
}

NwDataHandle fake_append_row(NwTableHandle rows, NwErrorInfo*) {
  ++fake->rows_appended;
  table(rows)->rows.push_back(std::make_unique<FakeContainer>());
  table(rows)->current = table(rows)->rows.size() - 1;
  return handle_of(table(rows)->rows.back().get());
}

// A table's type handle is the table itself.
NwTypeDescriptionHandle fake_describe_type(NwTableHandle rows, NwErrorInfo*) {
  return reinterpret_cast<NwTypeDescriptionHandle>(rows);
}

NwReturnCode failed_lookup(const FakeFailure& failure, NwErrorInfo* error) {
  *error = failure.error;
  return failure.code;
}

NwReturnCode not_described(const NwChar* name, NwErrorInfo* error) {
  *error = error_of(NwReturnCode::kInvalidParameter, NwErrorGroup::kExternalApplicationFailure,
                    u"RFC_INVALID_PARAMETER", u"field '" + std::u16string(name) + u"' not found");
  return NwReturnCode::kInvalidParameter;
}

NwReturnCode fake_field_desc(NwTypeDescriptionHandle type, const NwChar* name,
                             NwFieldDescription* description, NwErrorInfo* error) {
  if (fake->field_lookup.code != NwReturnCode::kOk) return failed_lookup(fake->field_lookup, error);
  FakeContainer row;
  row.table = reinterpret_cast<const FakeTable*>(type);
  const FakeField* field = row_field(row, name);
  if (field == nullptr) return not_described(name, error);
  *description = NwFieldDescription{};
  put(description->name, field->name);
  description->type = field->type;
  description->nuc_length = field->length;
  description->uc_length = field->type == NwType::kChar ? 2 * field->length : field->length;
  return NwReturnCode::kOk;
}

NwReturnCode fake_parameter_desc(NwFunctionDescriptionHandle, const NwChar* name,
                                 NwParameterDescription* description, NwErrorInfo* error) {
  fake->parameters_asked.emplace_back(name);
  if (fake->parameter_lookup.code != NwReturnCode::kOk) {
    return failed_lookup(fake->parameter_lookup, error);
  }
  if (fake->parameters_absent.count(name) != 0) return not_described(name, error);
  *description = NwParameterDescription{};
  put(description->name, name);
  description->direction = NwDirection::kImport;
  return NwReturnCode::kOk;
}

const NwChar* fake_version(unsigned* major, unsigned* minor, unsigned* patch) {
  *major = 7;
  *minor = 50;
  *patch = 3;
  return u"7.50.3";
}

NetWeaverFunctions fake_functions() {
  NetWeaverFunctions f;
  f.open_connection = fake_open;
  f.close_connection = fake_close;
  f.get_function_desc = fake_describe;
  f.create_function = fake_create;
  f.destroy_function = fake_destroy;
  f.invoke = fake_invoke;
  f.set_chars = fake_set_chars;
  f.get_chars = fake_get_chars;
  f.set_bytes = fake_set_bytes;
  f.get_bytes = fake_get_bytes;
  f.set_int = fake_set_int;
  f.get_int = fake_get_int;
  f.get_table = fake_get_table;
  f.get_row_count = fake_row_count;
  f.move_to = fake_move_to;
  f.get_current_row = fake_current_row;
  f.append_new_row = fake_append_row;
  f.get_version = fake_version;
  f.describe_type = fake_describe_type;
  f.get_field_desc_by_name = fake_field_desc;
  f.get_parameter_desc_by_name = fake_parameter_desc;
  return f;
}

// A row of a fake table from its fields.
void add_row(FakeContainer& function, const std::u16string& table_name,
             const std::function<void(FakeContainer&)>& fill) {
  std::unique_ptr<FakeTable>& held = function.tables[table_name];
  if (held == nullptr) held = std::make_unique<FakeTable>();
  held->name = table_name;
  held->rows.push_back(std::make_unique<FakeContainer>());
  held->rows.back()->table = held.get();
  fill(*held->rows.back());
}

// ---- The sensor's side -------------------------------------------------------

// What the binding told of a call's steps.
class RecordingProgress : public CallProgress {
 public:
  void sent() override { told.push_back("sent"); }
  void received() override { told.push_back("received"); }
  void noted(std::string_view step, std::string_view detail) override {
    notes.push_back(std::string(step) + ": " + std::string(detail));
  }

  std::vector<std::string> told;
  std::vector<std::string> notes;
};

const std::vector<std::string> kSentOnly = {"sent"};
const std::vector<std::string> kBothSteps = {"sent", "received"};

OpenRequest server_request() {
  OpenRequest request;
  request.route = OpenRoute::kApplicationServer;
  request.destination = "PRD";
  request.host_name = "sap01";
  request.system_number = 0;
  request.client = "100";
  request.user = "MONITOR     ";
  request.password = "secret    ";
  request.language = "E";
  return request;
}

OpenRequest destination_request() {
  OpenRequest request;
  request.route = OpenRoute::kDestination;
  request.destination = "PRD";
  request.client = "100";
  request.user = "MON";
  request.password = "pw";
  request.language = "D";
  return request;
}

CallValue chars(std::string name, std::string text) {
  CallValue value;
  value.name = std::move(name);
  value.type = ValueType::kChar;
  value.text = std::move(text);
  return value;
}

CallValue bytes(std::string name, std::string data) {
  CallValue value = chars(std::move(name), std::move(data));
  value.type = ValueType::kBytes;
  return value;
}

CallValue integer(std::string name, std::int32_t number) {
  CallValue value;
  value.name = std::move(name);
  value.type = ValueType::kInteger;
  value.integer = number;
  return value;
}

FunctionCall function_call(std::string function) {
  FunctionCall call;
  call.function = std::move(function);
  return call;
}

// ---- Fixture -------------------------------------------------------------

// Each test in a fresh working directory, with a fresh fake library.
class NetWeaverBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.entered());
    fake = &state_;
    // The library describes the rows of WIDE as the sensor lays them out.
    state_.row_types[u"WIDE"] = {{u"NAME", NwType::kChar, 4},
                                 {u"RAW", NwType::kBytes, 2},
                                 {u"COUNT", NwType::kInteger, 4},
                                 {u"NOTE", NwType::kChar, 6}};
    library_ = std::make_unique<NetWeaverLibrary>(fake_functions(), SharedLibrary());
  }
  void TearDown() override {
    library_.reset();
    // Every function container is destroyed, on every way out of a call.
    EXPECT_EQ(state_.destroyed, state_.functions.size());
    fake = nullptr;
  }

  std::string trace() const {
    std::string content;
    read_file(kTraceFile, &content);
    return content;
  }

  std::unique_ptr<RfcConnection> open_server() {
    return library_->open(server_request()).connection;
  }

  FakeLibrary state_;
  std::unique_ptr<NetWeaverLibrary> library_;

 private:
  ScratchDirectory scratch_{"netweaver_binding"};
};

// True for "yyyy-mm-dd hh:mm:ss".
bool is_timestamp(std::string_view text) {
  const std::string_view shape = "dddd-dd-dd dd:dd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t index = 0; index < shape.size(); ++index) {
    const bool digit = text[index] >= '0' && text[index] <= '9';
    if (shape[index] == 'd' ? !digit : text[index] != shape[index]) return false;
  }
  return true;
}

// The trace holds exactly one block of `operation` with the lines `body`
// after its header, at any time.
void expect_trace_lines(const std::string& trace, const std::string& operation,
                        const std::string& body) {
  const std::string header = "**** ERROR " + operation + " ";
  const std::size_t line_end = trace.find('\n');
  ASSERT_NE(line_end, std::string::npos) << testing::PrintToString(trace);
  EXPECT_EQ(trace.substr(0, header.size()), header) << testing::PrintToString(trace);
  EXPECT_TRUE(is_timestamp(std::string_view(trace).substr(header.size(), line_end - header.size())))
      << testing::PrintToString(trace);
  EXPECT_EQ(trace.substr(line_end + 1), body);
}

// The trace holds exactly one block of `operation` with `reason`, at any time.
void expect_trace_block(const std::string& trace, const std::string& operation,
                        const std::string& reason) {
  expect_trace_lines(trace, operation, "ERROR       " + reason + "\n");
}

// ---- Opening ---------------------------------------------------------------

// Per route, what reaches RfcOpenConnection; the connections are numbered
// in the order they opened.
TEST_F(NetWeaverBinding, OpenGivesEachRouteItsParameters) {
  struct RouteCase {
    const char* what;
    OpenRequest request;
    const char* ini;  // SapRfc.ini; null: none
    Parameters expected;
  };
  OpenRequest with_gateway = server_request();
  with_gateway.system_number = 7;
  with_gateway.gateway_host = "gw01";
  with_gateway.gateway_service = "sapgw07";
  OpenRequest blank_password = destination_request();
  blank_password.password = "p w";
  OpenRequest padded_destination = destination_request();
  padded_destination.user = "MON         ";
  padded_destination.password = "pw        ";
  const Parameters logon = {
      {u"client", u"100"}, {u"user", u"MON"}, {u"passwd", u"pw"}, {u"lang", u"D"}};
  const auto with_logon = [&logon](Parameters entry) {
    entry.insert(entry.end(), logon.begin(), logon.end());
    return entry;
  };
  const RouteCase cases[] = {
      {"application server",
       server_request(),
       nullptr,
       {{u"ashost", u"sap01"},
        {u"sysnr", u"00"},
        {u"client", u"100"},
        {u"user", u"MONITOR     "},
        {u"passwd", u"secret    "},
        {u"lang", u"E"}}},
      {"application server through a gateway",
       with_gateway,
       nullptr,
       {{u"ashost", u"sap01"},
        {u"sysnr", u"07"},
        {u"gwhost", u"gw01"},
        {u"gwserv", u"sapgw07"},
        {u"client", u"100"},
        {u"user", u"MONITOR     "},
        {u"passwd", u"secret    "},
        {u"lang", u"E"}}},
      {"destination of type A", destination_request(),
       "DEST=QAS\r\nTYPE=A\r\nASHOST=qas\r\nSYSNR=01\r\n"
       "DEST=PRD\r\nTYPE=A\r\nASHOST=sap01\r\nSYSNR=2\r\nSAPROUTER=/H/router/H/\r\n",
       with_logon({{u"ashost", u"sap01"}, {u"sysnr", u"02"}, {u"saprouter", u"/H/router/H/"}})},
      {"destination of type B", destination_request(),
       "DEST=PRD\nTYPE=B\nMSHOST=ms01\nR3NAME=PRD\nGROUP=PUBLIC\n",
       with_logon({{u"mshost", u"ms01"}, {u"sysid", u"PRD"}, {u"group", u"PUBLIC"}})},
      {"destination with a padded logon, which stays as it is",
       padded_destination,
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n",
       {{u"ashost", u"sap01"},
        {u"sysnr", u"00"},
        {u"client", u"100"},
        {u"user", u"MON         "},
        {u"passwd", u"pw        "},
        {u"lang", u"D"}}},
      {"destination with a blank in the password",
       blank_password,
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n",
       {{u"ashost", u"sap01"},
        {u"sysnr", u"00"},
        {u"client", u"100"},
        {u"user", u"MON"},
        {u"passwd", u"p w"},
        {u"lang", u"D"}}},
  };
  std::vector<std::unique_ptr<RfcConnection>> opened;
  for (const RouteCase& c : cases) {
    remove_file("SapRfc.ini");
    if (c.ini != nullptr) {
      ASSERT_TRUE(write_file("SapRfc.ini", c.ini));
    }
    OpenOutcome outcome = library_->open(c.request);
    ASSERT_NE(outcome.connection, nullptr) << c.what;
    EXPECT_EQ(outcome.connection->number(), opened.size() + 1) << c.what;
    EXPECT_EQ(outcome.reason, "") << c.what;
    ASSERT_EQ(state_.opens.size(), opened.size() + 1) << c.what;
    EXPECT_EQ(state_.opens.back(), c.expected) << c.what;
    opened.push_back(std::move(outcome.connection));
  }
  EXPECT_EQ(trace(), "");
}

// An open the binding refuses reaches no RfcOpenConnection; its block is
// traced under the operation the classic library would fail.
TEST_F(NetWeaverBinding, OpenRefusalsAreTracedWithTheirReasons) {
  struct RefusalCase {
    const char* what;
    OpenRequest request;
    const char* ini;  // SapRfc.ini; null: none
    const char* operation;
    const char* reason;
  };
  OpenRequest no_host = server_request();
  no_host.host_name.reset();
  OpenRequest bad_number = server_request();
  bad_number.system_number = 100;
  OpenRequest gateway = server_request();
  gateway.route = OpenRoute::kGateway;
  gateway.gateway_host = "gw01";
  gateway.gateway_service = "sapgw00";
  const RefusalCase cases[] = {
      {"no host", no_host, nullptr, "RfcOpen", "no partner host name given"},
      {"system number", bad_number, nullptr, "RfcOpen", "invalid system number 100"},
      {"R/2", gateway, nullptr, "RfcOpen",
       "R/2 connections through a gateway are not supported by the NetWeaver RFC library"},
      {"no SapRfc.ini", destination_request(), nullptr, "RfcOpenEx",
       "destination PRD not found in SapRfc.ini"},
      {"entry without its fields", destination_request(), "DEST=PRD\nTYPE=A\nASHOST=sap01\n",
       "RfcOpenEx", "destination PRD not found in SapRfc.ini"},
      {"other type", destination_request(), "DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n",
       "RfcOpenEx", "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"},
      {"entry's system number", destination_request(),
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=123\n", "RfcOpenEx", "invalid system number 123"},
  };
  for (const RefusalCase& c : cases) {
    remove_file("SapRfc.ini");
    remove_file(kTraceFile);
    if (c.ini != nullptr) {
      ASSERT_TRUE(write_file("SapRfc.ini", c.ini));
    }
    const OpenOutcome outcome = library_->open(c.request);
    EXPECT_EQ(outcome.connection, nullptr) << c.what;
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    expect_trace_block(trace(), c.operation, c.reason);
    EXPECT_EQ(trace_verdict(), std::string(" - ") + c.reason) << c.what;
  }
  EXPECT_TRUE(state_.opens.empty());
}

// The library's own failure of an open: its message is the reason, else
// its key, else its code's name; the failed open takes no number.
TEST_F(NetWeaverBinding, OpenFailuresOfTheLibrary) {
  struct FailureCase {
    OpenRequest request;
    FakeFailure failure;
    const char* operation;
    const char* reason;
  };
  const FailureCase cases[] = {
      {server_request(),
       failure_of(NwReturnCode::kLogonFailure, u"RFC_LOGON_FAILURE",
                  u"Name or password is incorrect"),
       "RfcOpen", "Name or password is incorrect"},
      {destination_request(),
       failure_of(NwReturnCode::kCommunicationFailure, u"RFC_COMMUNICATION_FAILURE", u""),
       "RfcOpenEx", "RFC_COMMUNICATION_FAILURE"},
      {server_request(), failure_of(NwReturnCode::kTimeout, u"", u""), "RfcOpen", "TIMEOUT"},
      // A null answer with the record's code left at OK.
      {server_request(), {NwReturnCode::kUnknownError, {}}, "RfcOpen", "UNKNOWN_ERROR"},
  };
  ASSERT_TRUE(write_file("SapRfc.ini", "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n"));
  for (const FailureCase& c : cases) {
    remove_file(kTraceFile);
    state_.open = c.failure;
    const OpenOutcome outcome = library_->open(c.request);
    EXPECT_EQ(outcome.connection, nullptr) << c.reason;
    EXPECT_EQ(outcome.reason, c.reason);
    expect_trace_block(trace(), c.operation, c.reason);
  }
  state_.open = {};
  const OpenOutcome outcome = library_->open(server_request());
  ASSERT_NE(outcome.connection, nullptr);
  EXPECT_EQ(outcome.connection->number(), 1u);
}

// ---- Closing -------------------------------------------------------------------

TEST_F(NetWeaverBinding, AConnectionClosesWhenItGoes) {
  std::unique_ptr<RfcConnection> first = open_server();
  std::unique_ptr<RfcConnection> second = open_server();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->number(), 1u);
  EXPECT_EQ(second->number(), 2u);
  first.reset();
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x101}));
  second.reset();
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x101, 0x102}));
}

TEST_F(NetWeaverBinding, CloseAllClosesWhatIsOpenInTheOrderOfOpening) {
  std::unique_ptr<RfcConnection> first = open_server();
  std::unique_ptr<RfcConnection> second = open_server();
  std::unique_ptr<RfcConnection> third = open_server();
  second.reset();
  library_->close_all();
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x102, 0x101, 0x103}));
  library_->close_all();  // nothing left to close
  // The connections do nothing more when they go.
  first.reset();
  EXPECT_EQ(state_.closed.size(), 3u);

  // A call on a closed connection fails as one of an unknown handle.
  FunctionCall call = function_call("SXMI_LOGOFF");
  RecordingProgress progress;
  const CallOutcome outcome = third->call(call, progress);
  EXPECT_EQ(outcome.result, CallResult::kFailure);
  EXPECT_EQ(outcome.aborted_in, "");
  EXPECT_EQ(outcome.reason, "invalid connection handle 3");
  EXPECT_EQ(progress.told, kSentOnly);
  EXPECT_TRUE(state_.described.empty());
  expect_trace_block(trace(), "RfcCall", "invalid connection handle 3");
}

TEST_F(NetWeaverBinding, TheLibraryClosesItsConnectionsWhenItGoes) {
  std::unique_ptr<RfcConnection> connection = open_server();
  library_.reset();
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x101}));
  connection.reset();  // the library is gone: nothing more
  EXPECT_EQ(state_.closed.size(), 1u);
}

// ---- Calls -------------------------------------------------------------------

TEST_F(NetWeaverBinding, ValuesCrossByNameAndWidth) {
  std::unique_ptr<RfcConnection> connection = open_server();
  ASSERT_NE(connection, nullptr);
  FunctionCall call = function_call("SXMI_LOGON");
  call.exporting = {chars("EXTCOMPANY", "VELOTRIX        "),
                    bytes("RAW", std::string("\x01\x00\xff", 3)), integer("NUMBER", -123456)};
  call.importing = {chars("SHORT", std::string(6, '#')), chars("LONG", std::string(4, '#')),
                    chars("EURO", std::string(2, '#')), bytes("RAW", std::string(2, '#')),
                    integer("COUNT", 0)};
  std::map<std::u16string, std::u16string> sent_chars;
  state_.answer = [&sent_chars](FakeContainer& function) {
    sent_chars = function.chars;
    function.chars[u"SHORT"] = u"ab";           // blank-filled to 6
    function.chars[u"LONG"] = u"abcdefghij";    // cut to 4
    function.chars[u"EURO"] = u"\u20ac\u0100";  // to Windows-1252; U+0100 it lacks
    function.bytes[u"RAW"] = {0xde, 0xad};
    function.integers[u"COUNT"] = 42;
  };
  RecordingProgress progress;
  const CallOutcome outcome = connection->call(call, progress);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(progress.told, kBothSteps);
  ASSERT_EQ(state_.described, (std::vector<std::u16string>{u"SXMI_LOGON"}));
  ASSERT_EQ(state_.functions.size(), 1u);
  EXPECT_EQ(sent_chars.at(u"EXTCOMPANY"), u"VELOTRIX        ");
  const FakeContainer& sent = *state_.functions[0];
  EXPECT_EQ(sent.integers.at(u"NUMBER"), -123456);

  EXPECT_EQ(call.importing[0].text, "ab    ");
  EXPECT_EQ(call.importing[1].text, "abcd");
  EXPECT_EQ(call.importing[2].text, "\x80?");
  EXPECT_EQ(call.importing[3].text, "\xde\xad");
  EXPECT_EQ(call.importing[4].integer, 42);
  EXPECT_EQ(state_.destroyed, 1u);
  EXPECT_EQ(trace(), "");
}

TEST_F(NetWeaverBinding, BytesAreSentAsTheyAre) {
  std::unique_ptr<RfcConnection> connection = open_server();
  FunctionCall call = function_call("F");
  call.exporting = {bytes("RAW", std::string("\x01\x00\xff", 3))};
  std::vector<unsigned char> sent;
  state_.answer = [&sent](FakeContainer& function) { sent = function.bytes.at(u"RAW"); };
  RecordingProgress progress;
  EXPECT_TRUE(connection->call(call, progress).ok());
  EXPECT_EQ(sent, (std::vector<unsigned char>{0x01, 0x00, 0xff}));
}

TEST_F(NetWeaverBinding, EveryByteFrom0x80To0xFFGoesThereAndBack) {
  std::unique_ptr<RfcConnection> connection = open_server();
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  FunctionCall call = function_call("ECHO");
  call.exporting = {chars("TEXT", high)};
  call.importing = {chars("TEXT", std::string(128, ' '))};
  std::u16string sent;
  state_.answer = [&sent](FakeContainer& function) { sent = function.chars.at(u"TEXT"); };
  RecordingProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  ASSERT_EQ(sent.size(), 128u);
  for (std::size_t index = 0; index < sent.size(); ++index) {
    const auto byte = static_cast<unsigned char>(0x80 + index);
    EXPECT_EQ(sent[index], windows_1252_character(byte)) << "byte " << int{byte};
  }
  EXPECT_EQ(sent[0], u'\u20ac');
  EXPECT_EQ(sent[0x1F], u'\u0178');
  EXPECT_EQ(sent[0x01], u'\u0081');
  EXPECT_EQ(sent[0x7F], u'\u00ff');
  EXPECT_EQ(call.importing[0].text, high);
}

void fill_row(FakeContainer& row, std::u16string name, std::vector<unsigned char> raw,
              std::int32_t count, std::u16string note) {
  row.chars[u"NAME"] = std::move(name);
  row.bytes[u"RAW"] = std::move(raw);
  row.integers[u"COUNT"] = count;
  row.chars[u"NOTE"] = std::move(note);
}

std::string row_bytes(std::string name, std::string raw, std::int32_t count, std::string note) {
  std::string row = name + raw;
  row.append(reinterpret_cast<const char*>(&count), sizeof count);
  return row + note;
}

// A row: 4 characters, 2 bytes, a four-byte integer, 6 characters.
CallTable wide_table() {
  CallTable rows;
  rows.name = "WIDE";
  rows.structure = "ROW";
  rows.fields = {{"NAME", ValueType::kChar, 4},
                 {"RAW", ValueType::kBytes, 2},
                 {"COUNT", ValueType::kInteger, 4},
                 {"NOTE", ValueType::kChar, 6}};
  return rows;
}

TEST_F(NetWeaverBinding, RowsAreReadFieldByFieldIntoTheRowLayout) {
  std::unique_ptr<RfcConnection> connection = open_server();
  FunctionCall call = function_call("READ");
  call.tables.push_back(wide_table());
  // The fields of another table in another order, and fewer of them; one
  // the caller does not read, which the library lacks, stays blank. The
  // library's rows hold NOTE longer and NAME shorter than the caller's,
  // each read at the library's length and then cut or blank-filled, and
  // fields of other types the caller does not know.
  CallTable narrow;
  narrow.name = "NARROW";
  narrow.fields = {{"NOTE", ValueType::kChar, 3},
                   {"ABSENT", ValueType::kChar, 4, false},
                   {"NAME", ValueType::kChar, 2}};
  call.tables.push_back(narrow);
  state_.row_types[u"NARROW"] = {{u"EXTRA", NwType::kInteger, 4}, {u"NAME", NwType::kChar, 1},
                                 {u"LONG", NwType::kString, 8},   {u"NOTE", NwType::kChar, 10},
                                 {u"RAW", NwType::kBytes, 2},     {u"COUNT", NwType::kInteger, 4}};
  state_.answer = [](FakeContainer& function) {
    for (const char16_t* table_name : {u"WIDE", u"NARROW"}) {
      add_row(function, table_name, [](FakeContainer& row) {
        fill_row(row, u"ab", {0x01, 0x02}, 7, u"n\u00e4");
      });
      add_row(function, table_name,
              [](FakeContainer& row) { fill_row(row, u"toolong", {0xff}, -1, u"123456789"); });
    }
  };
  RecordingProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  const std::vector<std::string> wide = {
      row_bytes("ab  ", std::string("\x01\x02", 2), 7, "n\xe4    "),
      row_bytes("tool", std::string("\xff\x00", 2), -1, "123456"),
  };
  EXPECT_EQ(call.tables[0].rows, wide);
  EXPECT_EQ(call.tables[1].rows, (std::vector<std::string>{"n\xe4     a ", "123    t "}));
}

// Tables go out empty; the rows of the answer take the place of those a
// table held.
TEST_F(NetWeaverBinding, TablesAreSentEmptyAndGetTheAnswersRows) {
  std::unique_ptr<RfcConnection> connection = open_server();
  FunctionCall call = function_call("READ");
  call.tables.push_back(wide_table());
  call.tables[0].rows = {std::string(16, 'o'), std::string(16, 'p')};
  bool sent_empty = false;
  state_.answer = [&sent_empty](FakeContainer& function) {
    sent_empty = function.tables.empty();
    add_row(function, u"WIDE", [](FakeContainer& row) { fill_row(row, u"two", {}, 2, u""); });
  };
  RecordingProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_TRUE(sent_empty);
  EXPECT_EQ(state_.rows_appended, 0);
  EXPECT_EQ(call.tables[0].rows,
            (std::vector<std::string>{row_bytes("two ", std::string(2, '\0'), 2, "      ")}));

  // An answer without rows leaves the table empty.
  state_.answer = nullptr;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_TRUE(call.tables[0].rows.empty());
}

// ---- Failures of a call ------------------------------------------------------------

// The invoke's code in the seam's classes; the last error takes the classic
// library's key for it, status and internal status empty.
TEST_F(NetWeaverBinding, InvokeFailuresMapToTheSeamsClasses) {
  struct CodeCase {
    NwReturnCode code;
    CallResult result;
    const char* code_name;
    const char* classic_key;
  };
  const char* system_failure = "RFC_ERROR_SYSTEM_FAILURE";
  const CodeCase cases[] = {
      {NwReturnCode::kAbapException, CallResult::kException, "ABAP_EXCEPTION",
       "RFC_ERROR_APPLICATION_EXCEPTION"},
      {NwReturnCode::kAbapMessage, CallResult::kSystemException, "ABAP_MESSAGE", system_failure},
      {NwReturnCode::kAbapRuntimeFailure, CallResult::kSystemException, "ABAP_RUNTIME_FAILURE",
       system_failure},
      {NwReturnCode::kInvalidHandle, CallResult::kFailure, "INVALID_HANDLE", system_failure},
      {NwReturnCode::kTimeout, CallResult::kFailure, "TIMEOUT", system_failure},
      {NwReturnCode::kAuthorizationFailure, CallResult::kFailure, "AUTHORIZATION_FAILURE",
       system_failure},
      {NwReturnCode::kLogonFailure, CallResult::kFailure, "LOGON_FAILURE", system_failure},
      {NwReturnCode::kUnknownError, CallResult::kFailure, "UNKNOWN_ERROR", system_failure},
      {static_cast<NwReturnCode>(11), CallResult::kFailure, "11", system_failure},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const CodeCase& c : cases) {
    remove_file(kTraceFile);
    state_.invoke = failure_of(c.code, u"NOT_LOGGED_ON", u"not logged on");
    FunctionCall call = function_call("SXMI_LOGOFF");
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(outcome.result, c.result) << c.code_name;
    EXPECT_EQ(outcome.aborted_in, "") << c.code_name;
    EXPECT_EQ(progress.told, kBothSteps) << c.code_name;
    const bool raised =
        c.result == CallResult::kException || c.result == CallResult::kSystemException;
    EXPECT_EQ(outcome.exception, raised ? "NOT_LOGGED_ON" : "") << c.code_name;
    EXPECT_EQ(outcome.reason, "not logged on") << c.code_name;
    EXPECT_EQ(outcome.last_error.key, c.classic_key) << c.code_name;
    EXPECT_EQ(outcome.last_error.status, "");
    EXPECT_EQ(outcome.last_error.message, "not logged on");
    EXPECT_EQ(outcome.last_error.internal_status, "");
    expect_trace_block(trace(), "RfcReceive", "not logged on");
    EXPECT_EQ(return_code_name(c.code), c.code_name);
  }
  EXPECT_EQ(call_result_of(NwReturnCode::kOk), CallResult::kOk);
  EXPECT_EQ(state_.destroyed, std::size(cases));
}

TEST_F(NetWeaverBinding, ClassicKeysOfOpens) {
  EXPECT_STREQ(classic_error_key("RfcOpen", NwReturnCode::kLogonFailure),
               "RFC_ERROR_LOGON_FAILURE");
  EXPECT_STREQ(classic_error_key("RfcOpenEx", NwReturnCode::kLogonFailure),
               "RFC_ERROR_LOGON_FAILURE");
  EXPECT_STREQ(classic_error_key("RfcOpen", NwReturnCode::kInvalidParameter),
               "RFC_ERROR_COMMUNICATION");
  EXPECT_STREQ(classic_error_key("RfcOpenEx", NwReturnCode::kCommunicationFailure),
               "RFC_ERROR_COMMUNICATION");
}

// What the handler of the next test was called with: never, the library
// has no callback.
int handler_calls = 0;
void count_handler_call(std::string_view, const LastError&) {
  ++handler_calls;
}

// A connection that breaks ends the run where the classic library calls its
// error handler: the outcome names the operation, and the step is not told.
TEST_F(NetWeaverBinding, ABrokenConnectionAbortsTheCallInItsStep) {
  handler_calls = 0;
  library_->set_abort_handler(count_handler_call);
  struct BreakCase {
    bool at_describe;  // else at the invoke
    NwReturnCode code;
    const char* aborted_in;
    std::vector<std::string> told;
  };
  const BreakCase cases[] = {
      {false, NwReturnCode::kCommunicationFailure, "RfcReceive", kSentOnly},
      {false, NwReturnCode::kClosed, "RfcReceive", kSentOnly},
      {true, NwReturnCode::kCommunicationFailure, "RfcCall", {}},
      {true, NwReturnCode::kClosed, "RfcCall", {}},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const BreakCase& c : cases) {
    remove_file(kTraceFile);
    const FakeFailure broken = failure_of(c.code, u"RFC_COMMUNICATION_FAILURE",
                                          u"LOCATION    CPIC\nERROR       partner broken");
    state_.describe = c.at_describe ? broken : FakeFailure{};
    state_.invoke = c.at_describe ? FakeFailure{} : broken;
    FunctionCall call = function_call("SXMI_LOGOFF");
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(outcome.aborted_in, c.aborted_in);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(progress.told, c.told) << c.aborted_in;
    EXPECT_EQ(outcome.last_error.key, "RFC_ERROR_COMMUNICATION");
    // The record takes the ERROR line of the library's block, the trace
    // file the whole block.
    EXPECT_EQ(outcome.last_error.message, "partner broken");
    EXPECT_EQ(outcome.last_error.status, "");
    EXPECT_EQ(outcome.last_error.internal_status, "");
    expect_trace_lines(trace(), c.aborted_in, "LOCATION    CPIC\nERROR       partner broken\n");
    EXPECT_EQ(trace_verdict(), " - partner broken");
  }
  EXPECT_EQ(handler_calls, 0);
  EXPECT_TRUE(state_.closed.empty());
}

// A failure in the sending step that leaves the connection whole is the
// call's result, after its step; the call is not invoked.
TEST_F(NetWeaverBinding, SendingFailuresAreTracedUnderRfcCall) {
  struct SendCase {
    const char* what;
    FakeFailure describe;
    FakeFailure create;
    FakeFailure set;
    const char* reason;
  };
  const SendCase cases[] = {
      {"describe",
       failure_of(NwReturnCode::kUnknownError, u"RFC_UNKNOWN_ERROR", u"no description"),
       {},
       {},
       "RFC_UNKNOWN_ERROR: no description"},
      {"create, with a record left at OK",
       {},
       {NwReturnCode::kUnknownError, {}},
       {},
       "UNKNOWN_ERROR"},
      {"set",
       {},
       {},
       failure_of(NwReturnCode::kInvalidParameter, u"RFC_INVALID_PARAMETER", u""),
       "RFC_INVALID_PARAMETER"},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const SendCase& c : cases) {
    remove_file(kTraceFile);
    state_.describe = c.describe;
    state_.create = c.create;
    state_.set = c.set;
    state_.set_fails_for = u"NUMBER";
    bool invoked = false;
    state_.answer = [&invoked](FakeContainer&) { invoked = true; };
    FunctionCall call = function_call("NOPE");
    call.exporting = {chars("TEXT", "x"), integer("NUMBER", 1)};
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(outcome.result, CallResult::kFailure) << c.what;
    EXPECT_EQ(outcome.aborted_in, "") << c.what;
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    EXPECT_EQ(outcome.last_error.key, "RFC_ERROR_SYSTEM_FAILURE") << c.what;
    EXPECT_EQ(progress.told, kSentOnly) << c.what;
    EXPECT_FALSE(invoked) << c.what;
    expect_trace_block(trace(), "RfcCall", c.reason);
    EXPECT_EQ(trace_verdict(), std::string(" - ") + c.reason) << c.what;
  }
}

// The lookup of the function's description fails the call in its sending
// step with the library's key and message; a function module the system
// lacks is a system exception named by the key, whatever code it came with.
TEST_F(NetWeaverBinding, FailedLookupsGiveTheLibrarysKeyAndMessage) {
  struct LookupCase {
    NwReturnCode code;
    const char16_t* key;
    const char16_t* message;
    CallResult result;
    const char* exception;
    const char* reason;
  };
  const LookupCase cases[] = {
      {NwReturnCode::kAbapException, u"FU_NOT_FOUND", u"ID:FL Type:E Number:046 SXMI_LOGON",
       CallResult::kSystemException, "FU_NOT_FOUND",
       "FU_NOT_FOUND: ID:FL Type:E Number:046 SXMI_LOGON"},
      {NwReturnCode::kNotFound, u"FU_NOT_FOUND", u"", CallResult::kSystemException, "FU_NOT_FOUND",
       "FU_NOT_FOUND"},
      {NwReturnCode::kAbapRuntimeFailure, u"RFC_ERROR_SYSTEM_FAILURE",
       u"No RFC authorization for function module RFC_METADATA_GET", CallResult::kSystemException,
       "RFC_ERROR_SYSTEM_FAILURE",
       "RFC_ERROR_SYSTEM_FAILURE: No RFC authorization for function module RFC_METADATA_GET"},
      {NwReturnCode::kAuthorizationFailure, u"RFC_AUTHORIZATION_FAILURE",
       u"no authorization to read metadata", CallResult::kFailure, "",
       "RFC_AUTHORIZATION_FAILURE: no authorization to read metadata"},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const LookupCase& c : cases) {
    remove_file(kTraceFile);
    state_.describe = failure_of(c.code, c.key, c.message);
    FunctionCall call = function_call("SXMI_LOGON");
    call.exporting = {chars("EXTCOMPANY", "VELOTRIX")};
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(outcome.result, c.result) << c.reason;
    EXPECT_EQ(outcome.exception, c.exception) << c.reason;
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.aborted_in, "") << c.reason;
    EXPECT_EQ(progress.told, kSentOnly) << c.reason;
    EXPECT_TRUE(state_.parameters_asked.empty()) << c.reason;
    expect_trace_block(trace(), "RfcCall", c.reason);
    EXPECT_EQ(trace_verdict(), std::string(" - ") + c.reason);
  }
  EXPECT_TRUE(state_.functions.empty());
}

// Only what the function's description holds is set: a value it lacks is
// left out with a note, unless the call requires it, which fails the call
// in its sending step without invoking it.
TEST_F(NetWeaverBinding, ValuesTheDescriptionLacks) {
  std::unique_ptr<RfcConnection> connection = open_server();
  state_.parameters_absent = {u"INTERN_RFC_DEST", u"NUMBER"};
  bool invoked = false;
  std::map<std::u16string, std::u16string> sent;
  state_.answer = [&](FakeContainer& function) {
    invoked = true;
    sent = function.chars;
  };
  FunctionCall call = function_call("SXMI_XMB_WP_LIST_READ");
  call.exporting = {required_value(chars("EXTERNAL_USER_NAME", "MONITOR")),
                    chars("INTERN_RFC_DEST", "   "), integer("NUMBER", 3)};
  RecordingProgress progress;
  EXPECT_TRUE(connection->call(call, progress).ok());
  EXPECT_TRUE(invoked);
  EXPECT_EQ(sent, (std::map<std::u16string, std::u16string>{{u"EXTERNAL_USER_NAME", u"MONITOR"}}));
  EXPECT_TRUE(state_.functions.at(0)->integers.empty());
  EXPECT_EQ(progress.notes, (std::vector<std::string>{
                                "parameter skipped: INTERN_RFC_DEST not in SXMI_XMB_WP_LIST_READ",
                                "parameter skipped: NUMBER not in SXMI_XMB_WP_LIST_READ"}));
  EXPECT_EQ(progress.told, kBothSteps);
  EXPECT_EQ(trace(), "");

  // Required and absent: the call fails before it is invoked.
  invoked = false;
  state_.parameters_absent = {u"EXTERNAL_USER_NAME"};
  RecordingProgress failing;
  const CallOutcome outcome = connection->call(call, failing);
  EXPECT_EQ(outcome.result, CallResult::kFailure);
  EXPECT_EQ(outcome.aborted_in, "");
  EXPECT_EQ(outcome.reason, "parameter EXTERNAL_USER_NAME not in SXMI_XMB_WP_LIST_READ");
  EXPECT_FALSE(invoked);
  EXPECT_EQ(failing.told, kSentOnly);
  EXPECT_TRUE(failing.notes.empty());
  expect_trace_block(trace(), "RfcCall", outcome.reason);

  // A lookup the library fails otherwise fails the call with its reason.
  remove_file(kTraceFile);
  state_.parameters_absent.clear();
  state_.parameter_lookup =
      failure_of(NwReturnCode::kInvalidHandle, u"RFC_INVALID_HANDLE", u"description gone");
  const CallOutcome lookup = connection->call(call, failing);
  EXPECT_EQ(lookup.result, CallResult::kFailure);
  EXPECT_EQ(lookup.reason, "description gone");
  EXPECT_FALSE(invoked);
  expect_trace_block(trace(), "RfcCall", "description gone");
}

// The fields the caller reads are looked up in the description of the rows:
// one it lacks fails the call after its answer's step, naming the field and
// the structure; one the caller does not read may be missing.
TEST_F(NetWeaverBinding, RowFieldsTheDescriptionLacks) {
  std::unique_ptr<RfcConnection> connection = open_server();
  state_.answer = [](FakeContainer& function) {
    add_row(function, u"WP_LIST_NAMES", [](FakeContainer& row) {
      row.chars[u"WP_TYP"] = u"DIA";
      row.chars[u"WP_BNAME"] = u"SMITH";
    });
  };
  const auto wp_call = [] {
    FunctionCall call = function_call("SXMI_XMB_WP_LIST_READ");
    CallTable rows;
    rows.name = "WP_LIST_NAMES";
    rows.structure = "WPLISTNMS";
    rows.fields = {{"WP_TYP", ValueType::kChar, 3},
                   {"WP_REPORT", ValueType::kChar, 8, false},
                   {"WP_BNAME", ValueType::kChar, 12}};
    call.tables.push_back(rows);
    call.tables[0].rows = {"held"};
    return call;
  };
  // WP_REPORT, not read, is absent; the description has WP_BNAME longer.
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_BNAME", NwType::kChar, 40},
                                        {u"WP_TYP", NwType::kChar, 3}};
  FunctionCall call = wp_call();
  RecordingProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_EQ(call.tables[0].rows, (std::vector<std::string>{"DIA        SMITH       "}));

  // WP_BNAME is read and absent.
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_TYP", NwType::kChar, 3},
                                        {u"WP_REPORT", NwType::kChar, 40}};
  call = wp_call();
  const CallOutcome outcome = connection->call(call, progress);
  EXPECT_EQ(outcome.result, CallResult::kFailure);
  EXPECT_EQ(outcome.aborted_in, "");
  EXPECT_EQ(outcome.reason, "field WP_BNAME not in WPLISTNMS");
  EXPECT_EQ(call.tables[0].rows, std::vector<std::string>{"held"});
  expect_trace_block(trace(), "RfcReceive", "field WP_BNAME not in WPLISTNMS");

  // A length no field has is not believed.
  remove_file(kTraceFile);
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_TYP", NwType::kChar, 3},
                                        {u"WP_BNAME", NwType::kChar, 0x7fffffff}};
  call = wp_call();
  EXPECT_EQ(connection->call(call, progress).reason,
            "field WP_BNAME of WPLISTNMS is 2147483647 long");

  // A lookup the library fails otherwise gives the library's reason.
  remove_file(kTraceFile);
  state_.field_lookup =
      failure_of(NwReturnCode::kInvalidHandle, u"RFC_INVALID_HANDLE", u"type gone");
  call = wp_call();
  EXPECT_EQ(connection->call(call, progress).reason, "type gone");
  expect_trace_block(trace(), "RfcReceive", "type gone");
}

// A value or row the answer lacks fails the call after its answer's step;
// what the call held stays as it was.
TEST_F(NetWeaverBinding, ReadFailuresAreTracedUnderRfcReceive) {
  struct ReadCase {
    const char* what;
    std::vector<CallValue> importing;
    bool with_table;
    const char* reason;
  };
  const ReadCase cases[] = {
      {"character value", {chars("MISSING", "    ")}, false, "field MISSING unknown"},
      {"integer value", {integer("NOTHERE", 5)}, false, "field NOTHERE unknown"},
      {"field of a row", {}, true, "field RAW unknown"},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  state_.answer = [](FakeContainer& function) {
    add_row(function, u"WIDE", [](FakeContainer& row) { row.chars[u"NAME"] = u"only"; });
  };
  for (const ReadCase& c : cases) {
    remove_file(kTraceFile);
    FunctionCall call = function_call("F");
    call.importing = c.importing;
    if (c.with_table) {
      call.tables.push_back(wide_table());
      call.tables[0].rows = {"held"};
    }
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(outcome.result, CallResult::kFailure) << c.what;
    EXPECT_EQ(outcome.aborted_in, "") << c.what;
    EXPECT_EQ(outcome.exception, "") << c.what;
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    EXPECT_EQ(progress.told, kBothSteps) << c.what;
    expect_trace_block(trace(), "RfcReceive", c.reason);
    if (c.with_table) {
      EXPECT_EQ(call.tables[0].rows, std::vector<std::string>{"held"}) << c.what;
    } else {
      EXPECT_EQ(call.importing[0].text, c.importing[0].text) << c.what;
      EXPECT_EQ(call.importing[0].integer, c.importing[0].integer) << c.what;
    }
  }
}

// The outcome's last error has the whole message in Windows-1252; the error
// block cuts it to the classic record's field.
TEST_F(NetWeaverBinding, LastErrorHasTheWholeMessage) {
  std::unique_ptr<RfcConnection> connection = open_server();
  state_.invoke = failure_of(NwReturnCode::kTimeout, std::u16string(127, u'K'),
                             std::u16string(300, u'm') + u"\u00fc\u20ac");
  FunctionCall call = function_call("F");
  RecordingProgress progress;
  const CallOutcome outcome = connection->call(call, progress);
  const std::string message = std::string(300, 'm') + "\xfc\x80";
  EXPECT_EQ(outcome.last_error.key, "RFC_ERROR_SYSTEM_FAILURE");
  EXPECT_EQ(outcome.last_error.message, message);
  EXPECT_EQ(outcome.reason, message);
  expect_trace_block(trace(), "RfcReceive", message);

  // The record stays the library's last one after a call that went through.
  state_.invoke = {};
  EXPECT_EQ(connection->call(call, progress).last_error.message, message);
}

// ---- The library's version --------------------------------------------------------

TEST(NetWeaverVersion, ReleaseAndPatchLevel) {
  struct VersionCase {
    unsigned major, minor, patch;
    const char* text;
  };
  const VersionCase cases[] = {
      {7500, 0, 12, "7.50 PL12"}, {7210, 0, 42, "7.21 PL42"}, {7530, 0, 0, "7.53 PL0"},
      {7531, 0, 1, "7.531 PL1"},  {7500, 2, 5, "7.50.2 PL5"}, {720, 0, 38, "7.20 PL38"},
      {7, 50, 3, "7.50.3"},       {10000, 1, 2, "10000.1.2"}, {0, 0, 0, "0.0.0"},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(netweaver_version_text(c.major, c.minor, c.patch), c.text);
  }
}

// ---- Resolving the functions ---------------------------------------------------------

// Addresses by name: each function's place in the list plus one, as a pointer.
void* numbered(const std::string& name) {
  for (std::size_t index = 0; index < std::size(kNetWeaverFunctions); ++index) {
    if (name == kNetWeaverFunctions[index].name ||
        name == decorated_name(kNetWeaverFunctions[index])) {
      return reinterpret_cast<void*>(index + 1);
    }
  }
  return nullptr;
}

TEST(NetWeaverFunctions, PlainAndDecoratedNamesAreResolved) {
  EXPECT_EQ(decorated_name({"RfcInvoke", 12}), "_RfcInvoke@12");
  const std::function<void*(const char*)> lookups[] = {
      [](const char* name) { return name[0] != '_' ? numbered(name) : nullptr; },
      [](const char* name) { return name[0] == '_' ? numbered(name) : nullptr; },
  };
  for (const auto& lookup : lookups) {
    NetWeaverFunctions functions;
    std::string missing;
    ASSERT_TRUE(resolve_netweaver_functions(lookup, &functions, &missing));
    EXPECT_EQ(reinterpret_cast<void*>(functions.open_connection), numbered("RfcOpenConnection"));
    EXPECT_EQ(reinterpret_cast<void*>(functions.invoke), numbered("RfcInvoke"));
    EXPECT_EQ(reinterpret_cast<void*>(functions.get_version), numbered("RfcGetVersion"));
    EXPECT_EQ(missing, "");
  }
}

TEST(NetWeaverFunctions, TheFirstMissingFunctionIsNamed) {
  const char* absent[] = {"RfcOpenConnection", "RfcInvoke", "RfcGetVersion"};
  for (const char* name : absent) {
    NetWeaverFunctions functions;
    std::string missing;
    const std::string without = name;
    const auto lookup = [&without](const char* wanted) {
      const std::string text = wanted;
      return text == without || text.find(without + "@") == 1 ? nullptr : numbered(text);
    };
    EXPECT_FALSE(resolve_netweaver_functions(lookup, &functions, &missing));
    EXPECT_EQ(missing, name);
    EXPECT_EQ(functions.open_connection, nullptr);  // left as it was
  }
}

TEST(NetWeaverFunctions, UnloadedLibraryLacksTheFirstFunction) {
  std::string missing;
  std::string version;
  EXPECT_EQ(bind_netweaver_library(SharedLibrary(), &missing, &version), nullptr);
  EXPECT_EQ(missing, "RfcOpenConnection");
}

TEST(NetWeaverFunctions, LibraryFileOfThePlatform) {
  EXPECT_STREQ(netweaver_library_file(), "libsapnwrfc.so");
}

}  // namespace

}  // namespace velotrix
