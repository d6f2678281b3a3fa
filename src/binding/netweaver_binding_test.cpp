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
#include "diag/failure_trace.h"
#include "diag/run_files.h"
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
    // The binding writes no trace of its own: the connection writes the
    // blocks of its failures (rfc/connection.h).
    EXPECT_FALSE(entry_present(RunFiles{}.trace));
    fake = nullptr;
  }

  std::unique_ptr<RfcConnection> open_server() {
    return library_->open(server_request()).connection;
  }

  FakeLibrary state_;
  std::unique_ptr<NetWeaverLibrary> library_;

 private:
  ScratchDirectory scratch_{"netweaver_binding"};
};

// A failure as this binding gives it: no record of the classic library's,
// and no block in the trace file.
void expect_own_failure(const RfcFailure& failure, const std::string& what) {
  EXPECT_FALSE(failure.record.has_value()) << what;
  EXPECT_FALSE(failure.traced) << what;
}

// ---- Opening ---------------------------------------------------------------

// Per route, what reaches RfcOpenConnection; the connections are numbered
// in the order they opened. A destination's entry comes from the text of
// the destination file the request carries: the binding reads no file.
TEST_F(NetWeaverBinding, OpenGivesEachRouteItsParameters) {
  struct RouteCase {
    const char* what;
    OpenRequest request;
    const char* ini;  // the destination file's text; null: none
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
  // A destination file of the working directory is none of the binding's.
  ASSERT_TRUE(write_file("SapRfc.ini", "DEST=PRD\nTYPE=A\nASHOST=elsewhere\nSYSNR=09\n"));
  std::vector<std::unique_ptr<RfcConnection>> opened;
  for (const RouteCase& c : cases) {
    OpenRequest request = c.request;
    if (c.ini != nullptr) request.destination_text = c.ini;
    OpenOutcome outcome = library_->open(request);
    ASSERT_NE(outcome.connection, nullptr) << c.what;
    EXPECT_EQ(outcome.connection->number(), opened.size() + 1) << c.what;
    EXPECT_EQ(outcome.failure.reason, "") << c.what;
    ASSERT_EQ(state_.opens.size(), opened.size() + 1) << c.what;
    EXPECT_EQ(state_.opens.back(), c.expected) << c.what;
    opened.push_back(std::move(outcome.connection));
  }
  // The binding takes the text at the open and writes no trace of its own.
  EXPECT_FALSE(library_->wants_destination_copy());
  EXPECT_FALSE(library_->writes_own_trace());
}

// An open the binding refuses reaches no RfcOpenConnection; it fails in the
// step of its route, with the binding's reason.
TEST_F(NetWeaverBinding, OpenRefusalsGiveTheirReasons) {
  struct RefusalCase {
    const char* what;
    OpenRequest request;
    const char* ini;  // the destination file's text; null: none
    FailedStep step;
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
      {"no host", no_host, nullptr, FailedStep::kOpen, "no partner host name given"},
      {"system number", bad_number, nullptr, FailedStep::kOpen, "invalid system number 100"},
      {"R/2", gateway, nullptr, FailedStep::kOpen,
       "R/2 connections through a gateway are not supported by the NetWeaver RFC library"},
      {"an empty destination file", destination_request(), nullptr, FailedStep::kOpenDestination,
       "destination PRD not found in SapRfc.ini"},
      {"entry without its fields", destination_request(), "DEST=PRD\nTYPE=A\nASHOST=sap01\n",
       FailedStep::kOpenDestination, "destination PRD not found in SapRfc.ini"},
      {"other type", destination_request(), "DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n",
       FailedStep::kOpenDestination,
       "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"},
      {"entry's system number", destination_request(),
       "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=123\n", FailedStep::kOpenDestination,
       "invalid system number 123"},
  };
  for (const RefusalCase& c : cases) {
    OpenRequest request = c.request;
    if (c.ini != nullptr) request.destination_text = c.ini;
    const OpenOutcome outcome = library_->open(request);
    EXPECT_EQ(outcome.connection, nullptr) << c.what;
    EXPECT_EQ(outcome.failure.reason, c.reason) << c.what;
    EXPECT_EQ(outcome.failure.step, c.step) << c.what;
    EXPECT_EQ(outcome.failure.kind, FailureKind::kRejected) << c.what;
    EXPECT_FALSE(outcome.failure.ends_run()) << c.what;
    expect_own_failure(outcome.failure, c.what);
  }
  EXPECT_TRUE(state_.opens.empty());
}

// The library's own failure of an open: its message is the reason, else
// its key, else its code's name; the failed open takes no number.
TEST_F(NetWeaverBinding, OpenFailuresOfTheLibrary) {
  struct FailureCase {
    OpenRequest request;
    FakeFailure failure;
    FailedStep step;
    FailureKind kind;
    const char* reason;
  };
  const FailureCase cases[] = {
      {server_request(),
       failure_of(NwReturnCode::kLogonFailure, u"RFC_LOGON_FAILURE",
                  u"Name or password is incorrect"),
       FailedStep::kOpen, FailureKind::kLogonRefused, "Name or password is incorrect"},
      {destination_request(),
       failure_of(NwReturnCode::kCommunicationFailure, u"RFC_COMMUNICATION_FAILURE", u""),
       FailedStep::kOpenDestination, FailureKind::kConnectionBroken, "RFC_COMMUNICATION_FAILURE"},
      {server_request(), failure_of(NwReturnCode::kTimeout, u"", u""), FailedStep::kOpen,
       FailureKind::kRejected, "TIMEOUT"},
      // A null answer with the record's code left at OK.
      {server_request(),
       {NwReturnCode::kUnknownError, {}},
       FailedStep::kOpen,
       FailureKind::kRejected,
       "UNKNOWN_ERROR"},
  };
  for (const FailureCase& c : cases) {
    state_.open = c.failure;
    OpenRequest request = c.request;
    request.destination_text = "DEST=PRD\nTYPE=A\nASHOST=sap01\nSYSNR=00\n";
    const OpenOutcome outcome = library_->open(request);
    EXPECT_EQ(outcome.connection, nullptr) << c.reason;
    EXPECT_EQ(outcome.failure.reason, c.reason);
    EXPECT_EQ(outcome.failure.step, c.step) << c.reason;
    EXPECT_EQ(outcome.failure.kind, c.kind) << c.reason;
    // A connection not made ends no run: the next system may open.
    EXPECT_FALSE(outcome.failure.ends_run()) << c.reason;
    expect_own_failure(outcome.failure, c.reason);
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
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected);
  EXPECT_EQ(outcome.failure->step, FailedStep::kSend);
  EXPECT_FALSE(outcome.failure->ends_run());
  EXPECT_EQ(outcome.failure->reason, "invalid connection handle 3");
  expect_own_failure(*outcome.failure, "closed");
  EXPECT_EQ(progress.told, kSentOnly);
  EXPECT_TRUE(state_.described.empty());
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

// An integer field's value: its four bytes as they lie in memory.
std::string integer_bytes(std::int32_t count) {
  return std::string(reinterpret_cast<const char*>(&count), sizeof count);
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

TEST_F(NetWeaverBinding, RowsAreReadFieldByFieldAtTheCallersLengths) {
  std::unique_ptr<RfcConnection> connection = open_server();
  FunctionCall call = function_call("READ");
  call.tables.push_back(wide_table());
  // The fields of another table in another order, and fewer of them; one
  // the caller does not read, which the library lacks, has no value. The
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
  const std::vector<CallRow> wide = {
      {"ab  ", std::string("\x01\x02", 2), integer_bytes(7), "n\xe4    "},
      {"tool", std::string("\xff\x00", 2), integer_bytes(-1), "123456"},
  };
  EXPECT_EQ(call.tables[0].rows, wide);
  EXPECT_EQ(call.tables[1].rows, (std::vector<CallRow>{{"n\xe4 ", "a "}, {"123", "t "}}));
}

// Tables go out empty; the rows of the answer take the place of those a
// table held.
TEST_F(NetWeaverBinding, TablesAreSentEmptyAndGetTheAnswersRows) {
  std::unique_ptr<RfcConnection> connection = open_server();
  FunctionCall call = function_call("READ");
  call.tables.push_back(wide_table());
  call.tables[0].rows = {CallRow(4, "o"), CallRow(4, "p")};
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
            (std::vector<CallRow>{{"two ", std::string(2, '\0'), integer_bytes(2), "      "}}));

  // An answer without rows leaves the table empty.
  state_.answer = nullptr;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_TRUE(call.tables[0].rows.empty());
}

// ---- Failures of a call ------------------------------------------------------------

// The kind of each return code; a code of a broken connection is one only
// in a step in which a connection can break.
TEST(NetWeaverFailureKind, OfEachCode) {
  struct KindCase {
    NwReturnCode code;
    FailureKind can_break;
    FailureKind cannot_break;
  };
  const KindCase cases[] = {
      {NwReturnCode::kAbapException, FailureKind::kAbapException, FailureKind::kAbapException},
      {NwReturnCode::kAbapMessage, FailureKind::kSystemException, FailureKind::kSystemException},
      {NwReturnCode::kAbapRuntimeFailure, FailureKind::kSystemException,
       FailureKind::kSystemException},
      {NwReturnCode::kLogonFailure, FailureKind::kLogonRefused, FailureKind::kLogonRefused},
      {NwReturnCode::kCommunicationFailure, FailureKind::kConnectionBroken, FailureKind::kRejected},
      {NwReturnCode::kClosed, FailureKind::kConnectionBroken, FailureKind::kRejected},
      {NwReturnCode::kTimeout, FailureKind::kRejected, FailureKind::kRejected},
      {NwReturnCode::kInvalidHandle, FailureKind::kRejected, FailureKind::kRejected},
      {NwReturnCode::kUnknownError, FailureKind::kRejected, FailureKind::kRejected},
      {static_cast<NwReturnCode>(11), FailureKind::kRejected, FailureKind::kRejected},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(failure_kind_of(c.code, true), c.can_break) << return_code_name(c.code);
    EXPECT_EQ(failure_kind_of(c.code, false), c.cannot_break) << return_code_name(c.code);
  }
}

// The invoke's code in the seam's kinds, in the answer's step, with the
// library's message as the reason.
TEST_F(NetWeaverBinding, InvokeFailuresMapToTheSeamsKinds) {
  struct CodeCase {
    NwReturnCode code;
    FailureKind kind;
    const char* code_name;
  };
  const CodeCase cases[] = {
      {NwReturnCode::kAbapException, FailureKind::kAbapException, "ABAP_EXCEPTION"},
      {NwReturnCode::kAbapMessage, FailureKind::kSystemException, "ABAP_MESSAGE"},
      {NwReturnCode::kAbapRuntimeFailure, FailureKind::kSystemException, "ABAP_RUNTIME_FAILURE"},
      {NwReturnCode::kInvalidHandle, FailureKind::kRejected, "INVALID_HANDLE"},
      {NwReturnCode::kTimeout, FailureKind::kRejected, "TIMEOUT"},
      {NwReturnCode::kAuthorizationFailure, FailureKind::kRejected, "AUTHORIZATION_FAILURE"},
      {NwReturnCode::kLogonFailure, FailureKind::kLogonRefused, "LOGON_FAILURE"},
      {NwReturnCode::kUnknownError, FailureKind::kRejected, "UNKNOWN_ERROR"},
      {static_cast<NwReturnCode>(11), FailureKind::kRejected, "11"},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const CodeCase& c : cases) {
    state_.invoke = failure_of(c.code, u"NOT_LOGGED_ON", u"not logged on");
    FunctionCall call = function_call("SXMI_LOGOFF");
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    ASSERT_FALSE(outcome.ok()) << c.code_name;
    const RfcFailure& failure = *outcome.failure;
    EXPECT_EQ(failure.kind, c.kind) << c.code_name;
    EXPECT_EQ(failure.step, FailedStep::kReceive) << c.code_name;
    EXPECT_FALSE(failure.ends_run()) << c.code_name;
    EXPECT_EQ(progress.told, kBothSteps) << c.code_name;
    const bool raised =
        c.kind == FailureKind::kAbapException || c.kind == FailureKind::kSystemException;
    EXPECT_EQ(failure.exception, raised ? "NOT_LOGGED_ON" : "") << c.code_name;
    EXPECT_EQ(failure.reason, "not logged on") << c.code_name;
    expect_own_failure(failure, c.code_name);
    EXPECT_EQ(return_code_name(c.code), c.code_name);
  }
  EXPECT_EQ(return_code_name(NwReturnCode::kOk), "OK");
  EXPECT_EQ(state_.destroyed, std::size(cases));
}

// What the handler of the next test was called with: never, the library
// has no callback.
int handler_calls = 0;
void count_handler_call(const RfcFailure&) {
  ++handler_calls;
}

// A connection that breaks ends the run in its step, as the classic library
// does in its error handler: the step is not told, and the reason is the
// library's block whole, whose ERROR line is the reason's line.
TEST_F(NetWeaverBinding, ABrokenConnectionEndsTheRunInItsStep) {
  handler_calls = 0;
  library_->set_abort_handler(count_handler_call);
  struct BreakCase {
    bool at_describe;  // else at the invoke
    NwReturnCode code;
    FailedStep step;
    std::vector<std::string> told;
  };
  const BreakCase cases[] = {
      {false, NwReturnCode::kCommunicationFailure, FailedStep::kReceive, kSentOnly},
      {false, NwReturnCode::kClosed, FailedStep::kReceive, kSentOnly},
      {true, NwReturnCode::kCommunicationFailure, FailedStep::kSend, {}},
      {true, NwReturnCode::kClosed, FailedStep::kSend, {}},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const BreakCase& c : cases) {
    const std::string what =
        return_code_name(c.code) + (c.at_describe ? " at the description" : " at the invoke");
    const FakeFailure broken = failure_of(c.code, u"RFC_COMMUNICATION_FAILURE",
                                          u"LOCATION    CPIC\nERROR       partner broken");
    state_.describe = c.at_describe ? broken : FakeFailure{};
    state_.invoke = c.at_describe ? FakeFailure{} : broken;
    FunctionCall call = function_call("SXMI_LOGOFF");
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    ASSERT_FALSE(outcome.ok()) << what;
    const RfcFailure& failure = *outcome.failure;
    EXPECT_EQ(failure.kind, FailureKind::kConnectionBroken) << what;
    EXPECT_EQ(failure.step, c.step) << what;
    EXPECT_TRUE(failure.ends_run()) << what;
    EXPECT_EQ(progress.told, c.told) << what;
    EXPECT_EQ(failure.exception, "") << what;
    EXPECT_EQ(failure.reason, "LOCATION    CPIC\nERROR       partner broken") << what;
    EXPECT_EQ(reason_line(failure.reason), "partner broken") << what;
    expect_own_failure(failure, what);
  }
  EXPECT_EQ(handler_calls, 0);
  EXPECT_TRUE(state_.closed.empty());
}

// A failure in the sending step that leaves the connection whole is the
// call's failure, after its step; the call is not invoked.
TEST_F(NetWeaverBinding, SendingFailuresFailTheSendingStep) {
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
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected) << c.what;
    EXPECT_EQ(outcome.failure->step, FailedStep::kSend) << c.what;
    EXPECT_FALSE(outcome.failure->ends_run()) << c.what;
    EXPECT_EQ(outcome.failure->reason, c.reason) << c.what;
    expect_own_failure(*outcome.failure, c.what);
    EXPECT_EQ(progress.told, kSentOnly) << c.what;
    EXPECT_FALSE(invoked) << c.what;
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
    FailureKind kind;
    const char* exception;
    const char* reason;
  };
  const LookupCase cases[] = {
      {NwReturnCode::kAbapException, u"FU_NOT_FOUND", u"ID:FL Type:E Number:046 SXMI_LOGON",
       FailureKind::kSystemException, "FU_NOT_FOUND",
       "FU_NOT_FOUND: ID:FL Type:E Number:046 SXMI_LOGON"},
      {NwReturnCode::kNotFound, u"FU_NOT_FOUND", u"", FailureKind::kSystemException, "FU_NOT_FOUND",
       "FU_NOT_FOUND"},
      {NwReturnCode::kAbapRuntimeFailure, u"RFC_ERROR_SYSTEM_FAILURE",
       u"No RFC authorization for function module RFC_METADATA_GET", FailureKind::kSystemException,
       "RFC_ERROR_SYSTEM_FAILURE",
       "RFC_ERROR_SYSTEM_FAILURE: No RFC authorization for function module RFC_METADATA_GET"},
      {NwReturnCode::kAuthorizationFailure, u"RFC_AUTHORIZATION_FAILURE",
       u"no authorization to read metadata", FailureKind::kRejected, "",
       "RFC_AUTHORIZATION_FAILURE: no authorization to read metadata"},
  };
  std::unique_ptr<RfcConnection> connection = open_server();
  for (const LookupCase& c : cases) {
    state_.describe = failure_of(c.code, c.key, c.message);
    FunctionCall call = function_call("SXMI_LOGON");
    call.exporting = {chars("EXTCOMPANY", "VELOTRIX")};
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    ASSERT_FALSE(outcome.ok()) << c.reason;
    EXPECT_EQ(outcome.failure->kind, c.kind) << c.reason;
    EXPECT_EQ(outcome.failure->step, FailedStep::kSend) << c.reason;
    EXPECT_EQ(outcome.failure->exception, c.exception) << c.reason;
    EXPECT_EQ(outcome.failure->reason, c.reason);
    EXPECT_FALSE(outcome.failure->ends_run()) << c.reason;
    expect_own_failure(*outcome.failure, c.reason);
    EXPECT_EQ(progress.told, kSentOnly) << c.reason;
    EXPECT_TRUE(state_.parameters_asked.empty()) << c.reason;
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

  // Required and absent: the call fails before it is invoked.
  invoked = false;
  state_.parameters_absent = {u"EXTERNAL_USER_NAME"};
  RecordingProgress failing;
  const CallOutcome outcome = connection->call(call, failing);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected);
  EXPECT_EQ(outcome.failure->step, FailedStep::kSend);
  EXPECT_FALSE(outcome.failure->ends_run());
  EXPECT_EQ(outcome.failure->reason, "parameter EXTERNAL_USER_NAME not in SXMI_XMB_WP_LIST_READ");
  EXPECT_FALSE(invoked);
  EXPECT_EQ(failing.told, kSentOnly);
  EXPECT_TRUE(failing.notes.empty());

  // A lookup the library fails otherwise fails the call with its reason.
  state_.parameters_absent.clear();
  state_.parameter_lookup =
      failure_of(NwReturnCode::kInvalidHandle, u"RFC_INVALID_HANDLE", u"description gone");
  const CallOutcome lookup = connection->call(call, failing);
  ASSERT_FALSE(lookup.ok());
  EXPECT_EQ(lookup.failure->kind, FailureKind::kRejected);
  EXPECT_EQ(lookup.failure->step, FailedStep::kSend);
  EXPECT_EQ(lookup.failure->reason, "description gone");
  EXPECT_FALSE(invoked);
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
    call.tables[0].rows = {CallRow{"held"}};
    return call;
  };
  // WP_REPORT, not read, is absent; the description has WP_BNAME longer.
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_BNAME", NwType::kChar, 40},
                                        {u"WP_TYP", NwType::kChar, 3}};
  FunctionCall call = wp_call();
  RecordingProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_EQ(call.tables[0].rows, (std::vector<CallRow>{{"DIA", "SMITH       "}}));

  // A failed read keeps the rows the table held; it ends no run.
  const auto expect_read_failure = [](const CallOutcome& outcome, const FunctionCall& failed,
                                      const char* reason) {
    ASSERT_FALSE(outcome.ok()) << reason;
    EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected) << reason;
    EXPECT_EQ(outcome.failure->step, FailedStep::kReceive) << reason;
    EXPECT_FALSE(outcome.failure->ends_run()) << reason;
    EXPECT_EQ(outcome.failure->reason, reason);
    EXPECT_EQ(failed.tables[0].rows, std::vector<CallRow>{CallRow{"held"}}) << reason;
  };

  // WP_BNAME is read and absent.
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_TYP", NwType::kChar, 3},
                                        {u"WP_REPORT", NwType::kChar, 40}};
  call = wp_call();
  expect_read_failure(connection->call(call, progress), call, "field WP_BNAME not in WPLISTNMS");

  // A length no field has is not believed.
  state_.row_types[u"WP_LIST_NAMES"] = {{u"WP_TYP", NwType::kChar, 3},
                                        {u"WP_BNAME", NwType::kChar, 0x7fffffff}};
  call = wp_call();
  expect_read_failure(connection->call(call, progress), call,
                      "field WP_BNAME of WPLISTNMS is 2147483647 long");

  // A lookup the library fails otherwise gives the library's reason.
  state_.field_lookup =
      failure_of(NwReturnCode::kInvalidHandle, u"RFC_INVALID_HANDLE", u"type gone");
  call = wp_call();
  expect_read_failure(connection->call(call, progress), call, "type gone");
}

// A value or row the answer lacks fails the call after its answer's step;
// what the call held stays as it was.
TEST_F(NetWeaverBinding, ReadFailuresFailTheAnswersStep) {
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
    FunctionCall call = function_call("F");
    call.importing = c.importing;
    if (c.with_table) {
      call.tables.push_back(wide_table());
      call.tables[0].rows = {CallRow{"held"}};
    }
    RecordingProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.failure->kind, FailureKind::kRejected) << c.what;
    EXPECT_EQ(outcome.failure->step, FailedStep::kReceive) << c.what;
    EXPECT_FALSE(outcome.failure->ends_run()) << c.what;
    EXPECT_EQ(outcome.failure->exception, "") << c.what;
    EXPECT_EQ(outcome.failure->reason, c.reason) << c.what;
    expect_own_failure(*outcome.failure, c.what);
    EXPECT_EQ(progress.told, kBothSteps) << c.what;
    if (c.with_table) {
      EXPECT_EQ(call.tables[0].rows, std::vector<CallRow>{CallRow{"held"}}) << c.what;
    } else {
      EXPECT_EQ(call.importing[0].text, c.importing[0].text) << c.what;
      EXPECT_EQ(call.importing[0].integer, c.importing[0].integer) << c.what;
    }
  }
}

// The reason has the library's whole message in Windows-1252; the error
// block cuts it to the classic record's field.
TEST_F(NetWeaverBinding, TheReasonHasTheWholeMessage) {
  std::unique_ptr<RfcConnection> connection = open_server();
  state_.invoke = failure_of(NwReturnCode::kTimeout, std::u16string(127, u'K'),
                             std::u16string(300, u'm') + u"\u00fc\u20ac");
  FunctionCall call = function_call("F");
  RecordingProgress progress;
  const CallOutcome outcome = connection->call(call, progress);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->reason, std::string(300, 'm') + "\xfc\x80");
  expect_own_failure(*outcome.failure, "whole message");

  // A call that goes through afterwards carries no failure of the last one.
  state_.invoke = {};
  EXPECT_TRUE(connection->call(call, progress).ok());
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
