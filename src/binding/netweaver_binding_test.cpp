// The NetWeaver binding over fake library functions: plain functions of the
// library's pointer types, which keep what they were given and answer what
// the test set up.
#include "binding/netweaver_binding.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/netweaver_api.h"
#include "binding/netweaver_functions.h"
#include "binding/netweaver_library.h"
#include "diag/trace_report.h"
#include "platform/file.h"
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
};

struct FakeTable {
  std::vector<std::unique_ptr<FakeContainer>> rows;
  std::size_t current = 0;
};

using Parameters = std::vector<std::pair<std::u16string, std::u16string>>;

struct FakeLibrary {
  std::vector<Parameters> opens;  // the parameters of each open
  bool open_fails = false;
  NwErrorInfo open_error{};
  std::uintptr_t last_connection = 0x100;
  std::vector<std::uintptr_t> closed;
  std::vector<std::u16string> described;
  bool describe_fails = false;
  NwErrorInfo describe_error{};
  std::vector<std::unique_ptr<FakeContainer>> functions;  // in the order of creation
  int destroyed = 0;
  NwReturnCode invoke_code = NwReturnCode::kOk;
  NwErrorInfo invoke_error{};
  std::function<void(FakeContainer&)> answer;  // fills the function at its invocation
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
  if (fake->open_fails) {
    *error = fake->open_error;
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
  if (fake->describe_fails) {
    *error = fake->describe_error;
    return nullptr;
  }
  return reinterpret_cast<NwFunctionDescriptionHandle>(0x5);
}

NwDataHandle fake_create(NwFunctionDescriptionHandle, NwErrorInfo*) {
  fake->functions.push_back(std::make_unique<FakeContainer>());
  return handle_of(fake->functions.back().get());
}

NwReturnCode fake_destroy(NwDataHandle, NwErrorInfo*) {
  ++fake->destroyed;
  return NwReturnCode::kOk;
}

NwReturnCode fake_invoke(NwConnectionHandle, NwDataHandle function, NwErrorInfo* error) {
  if (fake->invoke_code != NwReturnCode::kOk) {
    *error = fake->invoke_error;
    return fake->invoke_code;
  }
  if (fake->answer) fake->answer(*container(function));
  return NwReturnCode::kOk;
}

NwReturnCode fake_set_chars(NwDataHandle data, const NwChar* name, const NwChar* value,
                            unsigned length, NwErrorInfo*) {
  container(data)->chars[name] = std::u16string(value, length);
  return NwReturnCode::kOk;
}

// As the library does: blank-filled, cut to the buffer, no NUL.
NwReturnCode fake_get_chars(NwDataHandle data, const NwChar* name, NwChar* buffer, unsigned length,
                            NwErrorInfo* error) {
  const auto found = container(data)->chars.find(name);
  if (found == container(data)->chars.end()) return unknown_field(name, error);
  for (unsigned index = 0; index < length; ++index) {
    buffer[index] = index < found->second.size() ? found->second[index] : u' ';
  }
  return NwReturnCode::kOk;
}

NwReturnCode fake_set_bytes(NwDataHandle data, const NwChar* name, const unsigned char* value,
                            unsigned length, NwErrorInfo*) {
  container(data)->bytes[name] = std::vector<unsigned char>(value, value + length);
  return NwReturnCode::kOk;
}

NwReturnCode fake_get_bytes(NwDataHandle data, const NwChar* name, unsigned char* buffer,
                            unsigned length, NwErrorInfo* error) {
  const auto found = container(data)->bytes.find(name);
  if (found == container(data)->bytes.end()) return unknown_field(name, error);
  for (unsigned index = 0; index < length; ++index) {
    buffer[index] = index < found->second.size() ? found->second[index] : 0;
  }
  return NwReturnCode::kOk;
}

NwReturnCode fake_set_int(NwDataHandle data, const NwChar* name, std::int32_t value, NwErrorInfo*) {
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
  table(rows)->rows.push_back(std::make_unique<FakeContainer>());
  table(rows)->current = table(rows)->rows.size() - 1;
  return handle_of(table(rows)->rows.back().get());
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
  return f;
}

// A row of a fake table from its fields.
void add_row(FakeContainer& function, const std::u16string& table_name,
             const std::function<void(FakeContainer&)>& fill) {
  std::unique_ptr<FakeTable>& held = function.tables[table_name];
  if (held == nullptr) held = std::make_unique<FakeTable>();
  held->rows.push_back(std::make_unique<FakeContainer>());
  fill(*held->rows.back());
}

// ---- Fixture -------------------------------------------------------------

// Each test in a fresh working directory, with a fresh fake library.
class NetWeaverBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    previous_ = cwd;
    free(cwd);
    std::string pattern = testing::TempDir() + "netweaver_binding_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ASSERT_EQ(chdir(pattern.c_str()), 0);
    fake = &state_;
    library_ = std::make_unique<NetWeaverLibrary>(fake_functions(), SharedLibrary());
  }
  void TearDown() override {
    library_.reset();
    fake = nullptr;
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  std::string trace() const {
    std::string content;
    read_file(kTraceFile, &content);
    return content;
  }

  RfcHandle open_server() {
    const ServerOptions server = {"sap01", 0, nullptr, nullptr};
    ConnectionOptions options{};
    options.mode = kRfcModeServer;
    options.details = &server;
    options.client = "100";
    options.user = "MONITOR     ";
    options.password = "secret    ";
    options.language = "E";
    return library_->RfcOpen(&options);
  }

  RfcErrorInfo last_error() {
    RfcErrorInfo error;
    std::memset(&error, 0, sizeof error);
    library_->RfcLastError(&error);
    return error;
  }

  FakeLibrary state_;
  std::unique_ptr<NetWeaverLibrary> library_;

 private:
  std::string previous_;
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

// The trace holds exactly one block of `operation` with `reason`, at any time.
void expect_trace_block(const std::string& trace, const std::string& operation,
                        const std::string& reason) {
  const std::string header = "**** ERROR " + operation + " ";
  const std::size_t line_end = trace.find('\n');
  ASSERT_NE(line_end, std::string::npos) << testing::PrintToString(trace);
  EXPECT_EQ(trace.substr(0, header.size()), header) << testing::PrintToString(trace);
  EXPECT_TRUE(is_timestamp(std::string_view(trace).substr(header.size(), line_end - header.size())))
      << testing::PrintToString(trace);
  EXPECT_EQ(trace.substr(line_end + 1), "ERROR       " + reason + "\n");
}

// ---- Opening ---------------------------------------------------------------

TEST_F(NetWeaverBinding, OpenPassesTheOptionsAndNumbersTheHandles) {
  EXPECT_EQ(open_server(), 1u);
  EXPECT_EQ(open_server(), 2u);
  ASSERT_EQ(state_.opens.size(), 2u);
  const Parameters expected = {{u"ashost", u"sap01"},      {u"sysnr", u"00"},
                               {u"client", u"100"},        {u"user", u"MONITOR     "},
                               {u"passwd", u"secret    "}, {u"lang", u"E"}};
  EXPECT_EQ(state_.opens[0], expected);
  EXPECT_EQ(trace(), "");
}

TEST_F(NetWeaverBinding, GatewayModeIsRefusedWithItsTraceBlock) {
  const GatewayOptions gateway = {"gw01", "sapgw00"};
  ConnectionOptions options{};
  options.mode = kRfcModeGateway;
  options.details = &gateway;
  options.client = "100";
  options.user = "MONITOR     ";
  options.password = "secret    ";
  options.language = "E";
  EXPECT_EQ(library_->RfcOpen(&options), 0u);
  EXPECT_TRUE(state_.opens.empty());
  expect_trace_block(
      trace(), "RfcOpen",
      "R/2 connections through a gateway are not supported by the NetWeaver RFC library");
  EXPECT_EQ(trace_verdict(),
            " - R/2 connections through a gateway are not supported by the NetWeaver RFC library");
}

TEST_F(NetWeaverBinding, LogonFailureMakesTheOpenReturnZero) {
  state_.open_fails = true;
  state_.open_error = error_of(NwReturnCode::kLogonFailure, NwErrorGroup::kLogonFailure,
                               u"RFC_LOGON_FAILURE", u"Name or password is incorrect");
  EXPECT_EQ(open_server(), 0u);
  expect_trace_block(trace(), "RfcOpen", "Name or password is incorrect");
  const RfcErrorInfo error = last_error();
  EXPECT_STREQ(error.key, "RFC_ERROR_LOGON_FAILURE");
  EXPECT_STREQ(error.status, "");
  EXPECT_STREQ(error.message, "Name or password is incorrect");
  EXPECT_STREQ(error.internal_status, "");
  // The next open gets the next free handle.
  state_.open_fails = false;
  EXPECT_EQ(open_server(), 1u);
}

TEST_F(NetWeaverBinding, OpenExReadsTheDestinationFile) {
  ASSERT_TRUE(write_file("SapRfc.ini",
                         "DEST=QAS\r\nTYPE=A\r\nASHOST=qas\r\nSYSNR=01\r\n"
                         "DEST=PRD\r\nTYPE=A\r\nASHOST=sap01\r\nSYSNR=2\r\n"
                         "SAPROUTER=/H/router/H/\r\n"));
  RfcErrorInfo error{};
  EXPECT_EQ(library_->RfcOpenEx("CLIENT=100 USER=MON PASSWD=pw LANG=D DEST=PRD", &error), 1u);
  ASSERT_EQ(state_.opens.size(), 1u);
  const Parameters expected = {
      {u"ashost", u"sap01"}, {u"sysnr", u"02"}, {u"saprouter", u"/H/router/H/"},
      {u"client", u"100"},   {u"user", u"MON"}, {u"passwd", u"pw"},
      {u"lang", u"D"}};
  EXPECT_EQ(state_.opens[0], expected);
}

TEST_F(NetWeaverBinding, OpenExOfAMessageServer) {
  ASSERT_TRUE(
      write_file("SapRfc.ini", "DEST=PRD\nTYPE=B\nMSHOST=ms01\nR3NAME=PRD\nGROUP=PUBLIC\n"));
  RfcErrorInfo error{};
  EXPECT_EQ(library_->RfcOpenEx("CLIENT=100 USER=MON PASSWD=pw LANG=D DEST=PRD", &error), 1u);
  ASSERT_EQ(state_.opens.size(), 1u);
  const Parameters expected = {{u"mshost", u"ms01"}, {u"r3name", u"PRD"}, {u"group", u"PUBLIC"},
                               {u"client", u"100"},  {u"user", u"MON"},   {u"passwd", u"pw"},
                               {u"lang", u"D"}};
  EXPECT_EQ(state_.opens[0], expected);
}

TEST_F(NetWeaverBinding, OpenExRefusalsFillTheRecordAndTheTrace) {
  struct RefusalCase {
    const char* ini;  // null: no SapRfc.ini
    const char* reason;
  };
  const RefusalCase cases[] = {
      {nullptr, "destination PRD not found in SapRfc.ini"},
      {"DEST=PRD\nTYPE=A\nASHOST=sap01\n", "destination PRD not found in SapRfc.ini"},
      {"DEST=PRD\nTYPE=2\nGWHOST=gw\nGWSERV=sapgw00\n",
       "destination PRD has TYPE=2, which the NetWeaver RFC library does not support"},
  };
  for (const RefusalCase& c : cases) {
    remove_file("SapRfc.ini");
    remove_file(kTraceFile);
    if (c.ini != nullptr) {
      ASSERT_TRUE(write_file("SapRfc.ini", c.ini));
    }
    RfcErrorInfo error{};
    EXPECT_EQ(library_->RfcOpenEx("CLIENT=100 USER=MON PASSWD=pw LANG=D DEST=PRD", &error), 0u);
    EXPECT_STREQ(error.message, c.reason);
    EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
    EXPECT_STREQ(error.internal_status, "");
    expect_trace_block(trace(), "RfcOpenEx", c.reason);
  }
  EXPECT_TRUE(state_.opens.empty());
}

TEST_F(NetWeaverBinding, CloseOfZeroClosesEveryConnection) {
  ASSERT_EQ(open_server(), 1u);
  ASSERT_EQ(open_server(), 2u);
  library_->RfcClose(7);  // unknown: ignored
  EXPECT_TRUE(state_.closed.empty());
  library_->RfcClose(1);
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x101}));
  library_->RfcClose(1);  // closed already: ignored
  library_->RfcClose(0);
  EXPECT_EQ(state_.closed, (std::vector<std::uintptr_t>{0x101, 0x102}));
  // A closed handle is unknown to a call.
  const RfcParameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  const RfcTable no_tables[] = {{nullptr, 0, 0, nullptr}};
  EXPECT_EQ(library_->RfcCall(2, "SXMI_LOGOFF", none, no_tables), kRfcFailure);
  expect_trace_block(trace(), "RfcCall", "invalid connection handle 2");
}

// ---- Calls -------------------------------------------------------------------

RfcParameter chars(const char* name, std::string* value) {
  return {name, static_cast<unsigned>(std::strlen(name)), kRfcTypeChar,
          static_cast<unsigned>(value->size()), value->data()};
}

constexpr RfcParameter kEnd = {nullptr, 0, 0, 0, nullptr};
constexpr RfcTable kNoTable = {nullptr, 0, 0, nullptr};

TEST_F(NetWeaverBinding, ValuesCrossByNameAndWidth) {
  const RfcHandle handle = open_server();
  std::string company = "VELOTRIX        ";  // 16, blank-filled
  std::string raw("\x01\x00\xff", 3);
  std::int32_t number = -123456;
  const RfcParameter exporting[] = {chars("EXTCOMPANY", &company),
                                    {"RAW", 3, kRfcTypeBytes, 3, raw.data()},
                                    {"NUMBER", 6, kRfcTypeInteger, 4, &number},
                                    kEnd};
  const RfcTable tables[] = {kNoTable};
  ASSERT_EQ(library_->RfcCall(handle, "SXMI_LOGON", exporting, tables), kRfcOk);
  ASSERT_EQ(state_.described, (std::vector<std::u16string>{u"SXMI_LOGON"}));
  ASSERT_EQ(state_.functions.size(), 1u);
  const FakeContainer& sent = *state_.functions[0];
  EXPECT_EQ(sent.chars.at(u"EXTCOMPANY"), u"VELOTRIX        ");
  EXPECT_EQ(sent.bytes.at(u"RAW"), (std::vector<unsigned char>{0x01, 0x00, 0xff}));
  EXPECT_EQ(sent.integers.at(u"NUMBER"), -123456);

  state_.answer = [](FakeContainer& function) {
    function.chars[u"SHORT"] = u"ab";           // blank-filled to 6
    function.chars[u"LONG"] = u"abcdefghij";    // cut to 4
    function.chars[u"EURO"] = u"\u20ac\u0100";  // to Windows-1252; U+0100 it lacks
    function.bytes[u"RAW"] = {0xde, 0xad};
    function.integers[u"COUNT"] = 42;
  };
  std::string shorter(6, '#');
  std::string longer(4, '#');
  std::string euro(2, '#');
  std::string bytes(2, '#');
  std::int32_t count = 0;
  const RfcParameter importing[] = {chars("SHORT", &shorter),
                                    chars("LONG", &longer),
                                    chars("EURO", &euro),
                                    {"RAW", 3, kRfcTypeBytes, 2, bytes.data()},
                                    {"COUNT", 5, kRfcTypeInteger, 4, &count},
                                    kEnd};
  char* exception = nullptr;
  ASSERT_EQ(library_->RfcReceive(handle, importing, tables, &exception), kRfcOk);
  EXPECT_EQ(shorter, "ab    ");
  EXPECT_EQ(longer, "abcd");
  EXPECT_EQ(euro, "\x80?");
  EXPECT_EQ(bytes, "\xde\xad");
  EXPECT_EQ(count, 42);
  EXPECT_EQ(state_.destroyed, 1);
  EXPECT_EQ(trace(), "");
}

TEST_F(NetWeaverBinding, EveryByteFrom0x80To0xFFGoesThereAndBack) {
  const RfcHandle handle = open_server();
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
  const RfcParameter exporting[] = {chars("TEXT", &high), kEnd};
  const RfcTable tables[] = {kNoTable};
  ASSERT_EQ(library_->RfcCall(handle, "ECHO", exporting, tables), kRfcOk);
  const std::u16string& sent = state_.functions[0]->chars.at(u"TEXT");
  ASSERT_EQ(sent.size(), 128u);
  for (std::size_t index = 0; index < sent.size(); ++index) {
    const auto byte = static_cast<unsigned char>(0x80 + index);
    EXPECT_EQ(sent[index], windows_1252_character(byte)) << "byte " << int{byte};
  }
  EXPECT_EQ(sent[0], u'\u20ac');
  EXPECT_EQ(sent[0x1F], u'\u0178');
  EXPECT_EQ(sent[0x01], u'\u0081');
  EXPECT_EQ(sent[0x7F], u'\u00ff');

  state_.answer = [sent](FakeContainer& function) { function.chars[u"TEXT"] = sent; };
  std::string back(128, ' ');
  const RfcParameter importing[] = {chars("TEXT", &back), kEnd};
  ASSERT_EQ(library_->RfcReceive(handle, importing, tables, nullptr), kRfcOk);
  EXPECT_EQ(back, high);
}

// A row: 4 characters, 2 bytes, a four-byte integer, 6 characters.
constexpr RfcStructureElement kRow[] = {
    {"NAME", kRfcTypeChar, 4, 0, 0},
    {"RAW", kRfcTypeBytes, 2, 0, 0},
    {"COUNT", kRfcTypeInteger, 4, 0, 0},
    {"NOTE", kRfcTypeChar, 6, 0, 0},
};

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

TEST_F(NetWeaverBinding, RowsCrossFieldByFieldBothWays) {
  RfcTypeHandle type = 0;
  ASSERT_EQ(library_->RfcInstallStructure("ROW", kRow, 4, &type), 0);
  ASSERT_NE(type, 0u);
  const RfcHandle handle = open_server();
  // The sensor's row length, with two bytes beyond the elements; and a
  // shorter one that ends inside NOTE.
  ItHandle wide = library_->ItCreate("WIDE", 18, 0, 0);
  ItHandle narrow = library_->ItCreate("NARROW", 12, 0, 0);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);

  state_.answer = [](FakeContainer& function) {
    for (const char16_t* table_name : {u"WIDE", u"NARROW"}) {
      add_row(function, table_name, [](FakeContainer& row) {
        fill_row(row, u"ab", {0x01, 0x02}, 7, u"n\u00e4");
      });
      add_row(function, table_name,
              [](FakeContainer& row) { fill_row(row, u"toolong", {0xff}, -1, u"123456789"); });
    }
  };
  const RfcParameter none[] = {kEnd};
  const RfcTable tables[] = {{"WIDE", 4, type, wide}, {"NARROW", 6, type, narrow}, kNoTable};
  ASSERT_EQ(library_->RfcCall(handle, "READ", none, tables), kRfcOk);
  // Empty tables send no rows.
  EXPECT_TRUE(state_.functions[0]->tables.empty());
  ASSERT_EQ(library_->RfcReceive(handle, none, tables, nullptr), kRfcOk);

  ASSERT_EQ(library_->ItFill(wide), 2u);
  ASSERT_EQ(library_->ItFill(narrow), 2u);
  const std::string wide_rows[] = {
      row_bytes("ab  ", std::string("\x01\x02", 2), 7, "n\xe4    ") + "  ",
      row_bytes("tool", std::string("\xff\x00", 2), -1, "123456") + "  ",
  };
  for (unsigned row = 1; row <= 2; ++row) {
    const char* line = static_cast<const char*>(library_->ItGetLine(wide, row));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line, 18), wide_rows[row - 1]) << "row " << row;
    const char* cut = static_cast<const char*>(library_->ItGetLine(narrow, row));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut, 12), wide_rows[row - 1].substr(0, 12)) << "row " << row;
  }

  // The rows received go out again, each element by name from its place.
  ASSERT_EQ(library_->RfcCall(handle, "WRITE", none, tables), kRfcOk);
  const FakeContainer& sent = *state_.functions[1];
  const FakeTable& sent_wide = *sent.tables.at(u"WIDE");
  ASSERT_EQ(sent_wide.rows.size(), 2u);
  EXPECT_EQ(sent_wide.rows[0]->chars.at(u"NAME"), u"ab  ");
  EXPECT_EQ(sent_wide.rows[0]->bytes.at(u"RAW"), (std::vector<unsigned char>{0x01, 0x02}));
  EXPECT_EQ(sent_wide.rows[0]->integers.at(u"COUNT"), 7);
  EXPECT_EQ(sent_wide.rows[0]->chars.at(u"NOTE"), u"n\u00e4    ");
  EXPECT_EQ(sent_wide.rows[1]->integers.at(u"COUNT"), -1);
  // NOTE reaches beyond the narrow row: what lies inside, then blanks.
  const FakeTable& sent_narrow = *sent.tables.at(u"NARROW");
  ASSERT_EQ(sent_narrow.rows.size(), 2u);
  EXPECT_EQ(sent_narrow.rows[1]->chars.at(u"NOTE"), u"12    ");
}

// A table comes back whole, with the rows it was sent: they are not doubled.
TEST_F(NetWeaverBinding, TheAnswerTakesThePlaceOfTheRowsSent) {
  RfcTypeHandle type = 0;
  ASSERT_EQ(library_->RfcInstallStructure("ROW", kRow, 4, &type), 0);
  const RfcHandle handle = open_server();
  ItHandle rows = library_->ItCreate("ROWS", 16, 0, 0);
  const RfcParameter none[] = {kEnd};
  const RfcTable tables[] = {{"ROWS", 4, type, rows}, kNoTable};
  const char16_t* names[] = {u"one", u"two"};
  for (const char16_t* name : names) {
    state_.answer = [name](FakeContainer& function) {
      add_row(function, u"ROWS", [name](FakeContainer& row) { fill_row(row, name, {}, 1, u""); });
    };
    ASSERT_EQ(library_->RfcCall(handle, "READ", none, tables), kRfcOk);
    ASSERT_EQ(library_->RfcReceive(handle, none, tables, nullptr), kRfcOk);
  }
  // The second call sent row "one" and got it back with row "two".
  ASSERT_EQ(library_->ItFill(rows), 2u);
  EXPECT_EQ(std::string(static_cast<const char*>(library_->ItGetLine(rows, 1)), 4), "one ");
  EXPECT_EQ(std::string(static_cast<const char*>(library_->ItGetLine(rows, 2)), 4), "two ");
  EXPECT_EQ(library_->ItGetLine(rows, 3), nullptr);
}

// ---- Return codes and the last error --------------------------------------------

TEST_F(NetWeaverBinding, ReturnCodesMapToTheSeamsCodes) {
  // The record's key is the classic library's for the same failure.
  struct CodeCase {
    NwReturnCode code;
    NwErrorGroup group;
    int seam;
    const char* code_name;
    const char* classic_key;
  };
  const char* system_failure = "RFC_ERROR_SYSTEM_FAILURE";
  const char* communication = "RFC_ERROR_COMMUNICATION";
  const CodeCase cases[] = {
      {NwReturnCode::kAbapException, NwErrorGroup::kAbapApplicationFailure, kRfcException,
       "ABAP_EXCEPTION", "RFC_ERROR_APPLICATION_EXCEPTION"},
      {NwReturnCode::kAbapMessage, NwErrorGroup::kAbapApplicationFailure, kRfcSystemException,
       "ABAP_MESSAGE", system_failure},
      {NwReturnCode::kAbapRuntimeFailure, NwErrorGroup::kAbapRuntimeFailure, kRfcSystemException,
       "ABAP_RUNTIME_FAILURE", system_failure},
      {NwReturnCode::kCommunicationFailure, NwErrorGroup::kCommunicationFailure, kRfcFailure,
       "COMMUNICATION_FAILURE", communication},
      {NwReturnCode::kClosed, NwErrorGroup::kCommunicationFailure, kRfcFailure, "CLOSED",
       communication},
      {NwReturnCode::kInvalidHandle, NwErrorGroup::kExternalRuntimeFailure, kRfcFailure,
       "INVALID_HANDLE", system_failure},
      {NwReturnCode::kTimeout, NwErrorGroup::kCommunicationFailure, kRfcFailure, "TIMEOUT",
       system_failure},
      {NwReturnCode::kAuthorizationFailure, NwErrorGroup::kExternalAuthorizationFailure,
       kRfcFailure, "AUTHORIZATION_FAILURE", system_failure},
      {NwReturnCode::kLogonFailure, NwErrorGroup::kLogonFailure, kRfcFailure, "LOGON_FAILURE",
       system_failure},
      {NwReturnCode::kUnknownError, NwErrorGroup::kExternalRuntimeFailure, kRfcFailure,
       "UNKNOWN_ERROR", system_failure},
      {static_cast<NwReturnCode>(11), static_cast<NwErrorGroup>(9), kRfcFailure, "11",
       system_failure},
  };
  const RfcHandle handle = open_server();
  const RfcParameter none[] = {kEnd};
  const RfcTable tables[] = {kNoTable};
  for (const CodeCase& c : cases) {
    remove_file(kTraceFile);
    state_.invoke_code = c.code;
    state_.invoke_error = error_of(c.code, c.group, u"NOT_LOGGED_ON", u"not logged on");
    ASSERT_EQ(library_->RfcCall(handle, "SXMI_LOGOFF", none, tables), kRfcOk);
    char* exception = nullptr;
    EXPECT_EQ(library_->RfcReceive(handle, none, tables, &exception), c.seam) << c.code_name;
    if (c.seam == kRfcException || c.seam == kRfcSystemException) {
      ASSERT_NE(exception, nullptr) << c.code_name;
      EXPECT_STREQ(exception, "NOT_LOGGED_ON") << c.code_name;
    } else {
      EXPECT_EQ(exception, nullptr) << c.code_name;
    }
    const RfcErrorInfo error = last_error();
    EXPECT_STREQ(error.key, c.classic_key) << c.code_name;
    EXPECT_STREQ(error.status, "");
    EXPECT_STREQ(error.message, "not logged on");
    EXPECT_STREQ(error.internal_status, "");
    expect_trace_block(trace(), "RfcReceive", "not logged on");
  }
  EXPECT_EQ(seam_return_code(NwReturnCode::kOk), kRfcOk);
  // Each function was destroyed after its answer.
  EXPECT_EQ(state_.destroyed, static_cast<int>(std::size(cases)));
}

TEST_F(NetWeaverBinding, LastErrorInTheClassicFormCutToItsFields) {
  RfcErrorInfo fresh = last_error();
  EXPECT_STREQ(fresh.key, "");
  EXPECT_STREQ(fresh.status, "");
  EXPECT_STREQ(fresh.message, "");
  EXPECT_STREQ(fresh.internal_status, "");

  state_.open_fails = true;
  state_.open_error =
      error_of(NwReturnCode::kCommunicationFailure, NwErrorGroup::kCommunicationFailure,
               std::u16string(127, u'K'), std::u16string(300, u'm') + u"\u00fc\u20ac");
  EXPECT_EQ(open_server(), 0u);
  RfcErrorInfo error;
  std::memset(&error, 'x', sizeof error);  // each field ends in its NUL even so
  library_->RfcLastError(&error);
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
  EXPECT_STREQ(error.status, "");
  EXPECT_EQ(std::string(error.message), std::string(255, 'm'));
  EXPECT_STREQ(error.internal_status, "");
  // The trace block has the whole message, in Windows-1252.
  expect_trace_block(trace(), "RfcOpen", std::string(300, 'm') + "\xfc\x80");
}

// What the error handler of the next test was called with.
std::vector<std::string> handler_calls;
void record_handler_call(const char* operation) {
  handler_calls.push_back(operation);
}

TEST_F(NetWeaverBinding, ABrokenConnectionGoesToTheErrorHandlerAsWithTheClassicLibrary) {
  handler_calls.clear();
  const RfcEnvironmentRecord environment{record_handler_call, nullptr};
  library_->RfcEnvironment(&environment);
  const RfcHandle handle = open_server();
  const RfcParameter none[] = {kEnd};
  const RfcTable tables[] = {kNoTable};
  struct BreakCase {
    NwReturnCode code;
    bool handled;
  };
  const BreakCase cases[] = {{NwReturnCode::kCommunicationFailure, true},
                             {NwReturnCode::kClosed, true},
                             {NwReturnCode::kAbapException, false},
                             {NwReturnCode::kTimeout, false}};
  for (const BreakCase& c : cases) {
    handler_calls.clear();
    state_.invoke_code = c.code;
    state_.invoke_error = error_of(c.code, NwErrorGroup::kCommunicationFailure, u"KEY",
                                   u"connection to partner broken");
    ASSERT_EQ(library_->RfcCall(handle, "SXMI_LOGOFF", none, tables), kRfcOk);
    library_->RfcReceive(handle, none, tables, nullptr);
    if (c.handled) {
      EXPECT_EQ(handler_calls, std::vector<std::string>{"RfcReceive"});
      // The handler reads the record the classic library would leave.
      EXPECT_STREQ(last_error().key, "RFC_ERROR_COMMUNICATION");
      EXPECT_STREQ(last_error().message, "connection to partner broken");
    } else {
      EXPECT_TRUE(handler_calls.empty());
    }
  }
  // A failed open never reaches the handler.
  handler_calls.clear();
  state_.open_fails = true;
  state_.open_error = error_of(NwReturnCode::kCommunicationFailure,
                               NwErrorGroup::kCommunicationFailure, u"KEY", u"not reached");
  EXPECT_EQ(open_server(), 0u);
  EXPECT_TRUE(handler_calls.empty());
}

TEST_F(NetWeaverBinding, CallFailuresAreTracedUnderRfcCall) {
  const RfcHandle handle = open_server();
  state_.describe_fails = true;
  state_.describe_error = error_of(NwReturnCode::kNotFound, NwErrorGroup::kAbapApplicationFailure,
                                   u"FU_NOT_FOUND", u"function NOPE not found");
  const RfcParameter none[] = {kEnd};
  const RfcTable tables[] = {kNoTable};
  EXPECT_EQ(library_->RfcCall(handle, "NOPE", none, tables), kRfcFailure);
  expect_trace_block(trace(), "RfcCall", "function NOPE not found");
  EXPECT_EQ(trace_verdict(), " - function NOPE not found");
  EXPECT_STREQ(last_error().key, "RFC_ERROR_SYSTEM_FAILURE");
  // Nothing waits for an answer.
  remove_file(kTraceFile);
  EXPECT_EQ(library_->RfcReceive(handle, none, tables, nullptr), kRfcFailure);
  expect_trace_block(trace(), "RfcReceive", "no call waiting for its answer");
}

TEST_F(NetWeaverBinding, AnImportingFieldTheAnswerLacksFailsTheReceive) {
  const RfcHandle handle = open_server();
  std::string value(4, ' ');
  const RfcParameter none[] = {kEnd};
  const RfcParameter importing[] = {chars("MISSING", &value), kEnd};
  const RfcTable tables[] = {kNoTable};
  ASSERT_EQ(library_->RfcCall(handle, "F", none, tables), kRfcOk);
  EXPECT_EQ(library_->RfcReceive(handle, importing, tables, nullptr), kRfcFailure);
  EXPECT_EQ(value, "    ");
  expect_trace_block(trace(), "RfcReceive", "field MISSING unknown");
  EXPECT_EQ(state_.destroyed, 1);
}

// ---- Internal tables ---------------------------------------------------------------

TEST_F(NetWeaverBinding, InternalTables) {
  ItHandle rows = library_->ItCreate("T", 8, 0, 0);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(library_->ItFill(rows), 0u);
  EXPECT_EQ(library_->ItGetLine(rows, 0), nullptr);
  EXPECT_EQ(library_->ItGetLine(rows, 1), nullptr);
  EXPECT_EQ(library_->ItDelete(rows), 0);
  EXPECT_NE(library_->ItDelete(rows), 0);  // deleted already
  EXPECT_NE(library_->ItDelete(nullptr), 0);
  EXPECT_EQ(library_->ItFill(nullptr), 0u);
}

TEST_F(NetWeaverBinding, InstallStructureGivesDistinctTypes) {
  RfcTypeHandle first = 0;
  RfcTypeHandle second = 0;
  EXPECT_EQ(library_->RfcInstallStructure("A", kRow, 4, &first), 0);
  EXPECT_EQ(library_->RfcInstallStructure("B", kRow, 2, &second), 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_NE(library_->RfcInstallStructure("C", nullptr, 2, &second), 0);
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

TEST(NetWeaverFunctions, EveryFunctionIsResolvedIntoItsOwnSlot) {
  NetWeaverFunctions functions;
  std::string missing;
  ASSERT_TRUE(resolve_netweaver_functions([](const char* name) { return numbered(name); },
                                          &functions, &missing));
  const void* slots[] = {
      reinterpret_cast<void*>(functions.open_connection),
      reinterpret_cast<void*>(functions.close_connection),
      reinterpret_cast<void*>(functions.get_function_desc),
      reinterpret_cast<void*>(functions.create_function),
      reinterpret_cast<void*>(functions.destroy_function),
      reinterpret_cast<void*>(functions.invoke),
      reinterpret_cast<void*>(functions.set_chars),
      reinterpret_cast<void*>(functions.get_chars),
      reinterpret_cast<void*>(functions.set_bytes),
      reinterpret_cast<void*>(functions.get_bytes),
      reinterpret_cast<void*>(functions.set_int),
      reinterpret_cast<void*>(functions.get_int),
      reinterpret_cast<void*>(functions.get_table),
      reinterpret_cast<void*>(functions.get_row_count),
      reinterpret_cast<void*>(functions.move_to),
      reinterpret_cast<void*>(functions.get_current_row),
      reinterpret_cast<void*>(functions.append_new_row),
      reinterpret_cast<void*>(functions.get_version),
  };
  ASSERT_EQ(std::size(slots), std::size(kNetWeaverFunctions));
  const std::string names[] = {"RfcOpenConnection", "RfcCloseConnection", "RfcGetFunctionDesc",
                               "RfcCreateFunction", "RfcDestroyFunction", "RfcInvoke",
                               "RfcSetChars",       "RfcGetChars",        "RfcSetBytes",
                               "RfcGetBytes",       "RfcSetInt",          "RfcGetInt",
                               "RfcGetTable",       "RfcGetRowCount",     "RfcMoveTo",
                               "RfcGetCurrentRow",  "RfcAppendNewRow",    "RfcGetVersion"};
  for (std::size_t index = 0; index < std::size(slots); ++index) {
    EXPECT_EQ(slots[index], numbered(names[index])) << names[index];
  }
}

TEST(NetWeaverFunctions, DecoratedNamesAreTheFallback) {
  EXPECT_EQ(decorated_name({"RfcInvoke", 12}), "_RfcInvoke@12");
  NetWeaverFunctions functions;
  std::string missing;
  const auto decorated_only = [](const char* name) {
    return name[0] == '_' ? numbered(name) : nullptr;
  };
  ASSERT_TRUE(resolve_netweaver_functions(decorated_only, &functions, &missing));
  EXPECT_EQ(reinterpret_cast<void*>(functions.invoke), numbered("RfcInvoke"));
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
