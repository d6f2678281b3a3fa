// The classic binding over fake library functions: plain functions of the
// library's pointer types that write what they were given into one log and
// answer what the test set up.
#include "binding/classic_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/classic_api.h"
#include "platform/environment.h"

namespace velotrix {

namespace {

// ---- The fake library ----------------------------------------------------

struct FakeTable {
  std::string name;
  unsigned row_length = 0;
  std::vector<std::string> rows;
};

struct FakeLibrary {
  std::vector<std::string> log;  // one line per call, in order
  std::string fault;             // "ItCreate SECOND", "RfcInstallStructure SSECOND", ...
  bool open_fails = false;
  std::string open_ex_message;  // what RfcOpenEx puts in its record when it fails
  int call_code = 0;
  int receive_code = 0;
  const char* exception = nullptr;
  classic::ErrorInfo last_error{};
  classic::Handle last_handle = 0;
  classic::ErrorHandler handler = nullptr;
  std::vector<std::unique_ptr<FakeTable>> tables;  // alive, in order of creation
  // What the last open and RfcEnvironment were handed, which RfcCall reads
  // again when `reread` is set, as a library that keeps the records may.
  const classic::Options* open_options = nullptr;
  const char* connect = nullptr;
  const classic::Environment* environment = nullptr;
  bool reread = false;
  const classic::TableEntry* call_tables = nullptr;     // the list RfcCall was given
  const classic::TableEntry* receive_tables = nullptr;  // the list RfcReceive was given
};

FakeLibrary fake;

template <std::size_t N>
void put(char (&field)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// True when the fake fails `operation`; its last error then says so.
bool faulted(const std::string& operation) {
  if (fake.fault != operation) return false;
  fake.last_error = {};
  put(fake.last_error.message, operation + " failed");
  return true;
}

std::string text_or_null(const char* text) {
  return text != nullptr ? "'" + std::string(text) + "'" : "null";
}

FakeTable* table_of(classic::Table table) {
  return static_cast<FakeTable*>(table);
}

// "NAME=type/length:value", each list closed by "end" when its last entry is zeroed.
std::string parameter_list(const classic::Parameter* p) {
  std::string text;
  for (; p->name != nullptr; ++p) {
    text += std::string(p->name, p->name_length) + "=" + std::to_string(p->type) + "/" +
            std::to_string(p->value_length);
    if (p->type != classic::kTypeInteger) {
      text += ":" + std::string(static_cast<const char*>(p->value), p->value_length);
    } else {
      text += ":" + std::to_string(*static_cast<const std::int32_t*>(p->value));
    }
    text += " ";
  }
  const bool zeroed = p->name_length == 0 && p->type == 0 && p->value_length == 0 && !p->value;
  return text + (zeroed ? "end" : "unzeroed end");
}

std::string table_list(const classic::TableEntry* t) {
  std::string text;
  for (; t->name != nullptr; ++t) {
    text += std::string(t->name, t->name_length) + "#" + std::to_string(t->type) + "/" +
            std::to_string(t->row_length) + (t->table != nullptr ? "" : " null") +
            (t->itmode == 0 && t->newitab == 0 ? "" : " modes") + " ";
  }
  const bool zeroed = t->name_length == 0 && t->type == 0 && t->row_length == 0 && !t->table;
  return text + (zeroed ? "end" : "unzeroed end");
}

void VELOTRIX_CLASSIC_CALL fake_environment(classic::Environment* environment) {
  fake.handler = environment->error_handler;
  fake.environment = environment;
  fake.log.push_back(std::string("RfcEnvironment ") +
                     (environment->error_handler != nullptr ? "handler" : "none"));
}

std::string open_record(const classic::Options* o) {
  std::string details;
  if (o->mode == classic::kModeGateway) {
    const auto* g = static_cast<const classic::GatewayOptions*>(o->details);
    details =
        "gwhost=" + text_or_null(g->gateway_host) + " gwserv=" + text_or_null(g->gateway_service);
  } else {
    const auto* s = static_cast<const classic::ServerOptions*>(o->details);
    details = "host=" + text_or_null(s->host_name) + " sysnr=" + std::to_string(s->system_number) +
              " gwhost=" + text_or_null(s->gateway_host) +
              " gwserv=" + text_or_null(s->gateway_service);
  }
  return "RfcOpen dest=" + text_or_null(o->destination) + " mode=" + std::to_string(o->mode) + " " +
         details + " client=" + text_or_null(o->client) + " user=" + text_or_null(o->user) +
         " passwd=" + text_or_null(o->password) + " lang=" + text_or_null(o->language) +
         " trace=" + std::to_string(o->trace);
}

classic::Handle VELOTRIX_CLASSIC_CALL fake_open(classic::Options* o) {
  fake.log.push_back(open_record(o));
  fake.open_options = o;
  fake.connect = nullptr;
  return fake.open_fails ? 0 : ++fake.last_handle;
}

classic::Handle VELOTRIX_CLASSIC_CALL fake_open_ex(char* connect, classic::ErrorInfoEx* error) {
  const classic::ErrorInfoEx zeroed{};
  const bool clean = std::memcmp(error, &zeroed, sizeof zeroed) == 0;
  fake.log.push_back("RfcOpenEx " + std::string(connect) + (clean ? "" : " (record not zeroed)"));
  const char* rfc_ini = std::getenv("RFC_INI");
  fake.log.push_back("RFC_INI=" + std::string(rfc_ini != nullptr ? rfc_ini : "(unset)"));
  fake.open_options = nullptr;
  fake.connect = connect;
  if (!fake.open_fails) return ++fake.last_handle;
  put(error->message, fake.open_ex_message);
  return 0;
}

int VELOTRIX_CLASSIC_CALL fake_install_structure(const char* name, classic::TypeElement* elements,
                                                 unsigned count, classic::TypeHandle* type) {
  std::string text = "RfcInstallStructure " + std::string(name);
  for (unsigned i = 0; i < count; ++i) {
    const classic::TypeElement& e = elements[i];
    text += " " + std::string(e.name) + ":" + std::to_string(e.type) + "/" +
            std::to_string(e.length) + "/" + std::to_string(e.decimals) + "/" +
            std::to_string(e.not_used);
  }
  fake.log.push_back(text);
  if (faulted("RfcInstallStructure " + std::string(name))) return 1;
  *type = name[1] == 'F' ? 11 : 12;  // SFIRST, SSECOND
  return 0;
}

int VELOTRIX_CLASSIC_CALL fake_call(classic::Handle handle, const char* function,
                                    classic::Parameter* exporting, classic::TableEntry* tables) {
  if (fake.reread) {
    if (fake.open_options != nullptr) fake.log.push_back("again " + open_record(fake.open_options));
    if (fake.connect != nullptr) fake.log.push_back("again RfcOpenEx " + std::string(fake.connect));
    if (fake.environment != nullptr) {
      fake.log.push_back(std::string("again RfcEnvironment ") +
                         (fake.environment->error_handler == fake.handler ? "same" : "changed"));
    }
    return 0;
  }
  fake.log.push_back("RfcCall " + std::to_string(handle) + " " + function + " " +
                     parameter_list(exporting) + " | " + table_list(tables));
  fake.call_tables = tables;
  if (fake.call_code != 0) put(fake.last_error.message, "call refused");
  return fake.call_code;
}

// The answer: "hello" and 42 for the importing values, one row of FIRST and
// two of SECOND.
int VELOTRIX_CLASSIC_CALL fake_receive(classic::Handle handle, classic::Parameter* importing,
                                       classic::TableEntry* tables, char** exception) {
  fake.log.push_back("RfcReceive " + std::to_string(handle) + " " + parameter_list(importing) +
                     " | " + table_list(tables));
  fake.receive_tables = tables;
  for (classic::Parameter* p = importing; p->name != nullptr; ++p) {
    if (p->type == classic::kTypeInteger) {
      *static_cast<std::int32_t*>(p->value) = 42;
    } else {
      std::memcpy(p->value, "hello", std::min<std::size_t>(p->value_length, 5));
    }
  }
  for (classic::TableEntry* t = tables; t->name != nullptr; ++t) {
    FakeTable* table = table_of(t->table);
    if (table->name == "FIRST") table->rows = {"ABCDEF"};
    if (table->name == "SECOND") table->rows = {"abcde", "fghij"};
  }
  *exception = const_cast<char*>(fake.exception);
  if (fake.receive_code != 0) put(fake.last_error.message, "receive refused");
  return fake.receive_code;
}

int VELOTRIX_CLASSIC_CALL fake_last_error(classic::ErrorInfo* error) {
  *error = fake.last_error;
  return 0;
}

void VELOTRIX_CLASSIC_CALL fake_close(classic::Handle handle) {
  fake.log.push_back("RfcClose " + std::to_string(handle));
}

classic::Table VELOTRIX_CLASSIC_CALL fake_it_create(char* name, unsigned row_length,
                                                    unsigned occurs, unsigned memory) {
  fake.log.push_back("ItCreate " + std::string(name) + " " + std::to_string(row_length) + " " +
                     std::to_string(occurs) + " " + std::to_string(memory));
  if (faulted("ItCreate " + std::string(name))) return nullptr;
  fake.tables.push_back(std::make_unique<FakeTable>(FakeTable{name, row_length, {}}));
  return fake.tables.back().get();
}

unsigned VELOTRIX_CLASSIC_CALL fake_it_fill(classic::Table table) {
  return static_cast<unsigned>(table_of(table)->rows.size());
}

void* VELOTRIX_CLASSIC_CALL fake_it_get_line(classic::Table table, unsigned row) {
  FakeTable* t = table_of(table);
  fake.log.push_back("ItGetLine " + t->name + " " + std::to_string(row));
  if (faulted("ItGetLine " + t->name) || row < 1 || row > t->rows.size()) return nullptr;
  return t->rows[row - 1].data();
}

int VELOTRIX_CLASSIC_CALL fake_it_delete(classic::Table table) {
  fake.log.push_back("ItDelete " + table_of(table)->name);
  if (faulted("ItDelete " + table_of(table)->name)) return 1;
  std::erase_if(fake.tables, [table](const auto& held) { return held.get() == table; });
  return 0;
}

constexpr classic::Functions kFakeFunctions = {
    fake_environment, fake_open,    fake_open_ex,     fake_install_structure,
    fake_call,        fake_receive, fake_last_error,  fake_close,
    fake_it_create,   fake_it_fill, fake_it_get_line, fake_it_delete};

// The progress of a call, in the same log.
class LoggedProgress : public CallProgress {
 public:
  void sent() override { fake.log.push_back("sent"); }
  void received() override { fake.log.push_back("received"); }
};

// A call with a value of each kind both ways and two tables.
FunctionCall two_table_call() {
  FunctionCall call;
  call.function = "Z_TWO";
  call.exporting = {{"USER", ValueType::kChar, "MONITOR ", 0},
                    {"LIMIT", ValueType::kInteger, "", 7}};
  call.importing = {{"NOTE", ValueType::kChar, "12345", 0}, {"COUNT", ValueType::kInteger, "", 0}};
  call.tables = {
      {"FIRST", "SFIRST", {{"HOST", ValueType::kBytes, 4}, {"NO", ValueType::kBytes, 2}}, {}},
      {"SECOND",
       "SSECOND",
       {{"TYP", ValueType::kChar, 3}, {"ID", ValueType::kChar, 2}},
       {CallRow{"old", "ro"}}},
  };
  return call;
}

class ClassicBinding : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeLibrary{}; }
  void TearDown() override { fake = FakeLibrary{}; }

  std::unique_ptr<RfcLibrary> library_ = bind_classic_functions(kFakeFunctions);
};

OpenRequest server_request() {
  OpenRequest request;
  request.destination = "PRD";
  request.host_name = "app01";
  request.system_number = 3;
  request.client = "100";
  request.user = "MONITOR     ";
  request.password = "secret    ";
  request.language = "E";
  return request;
}

// ---- Opens ---------------------------------------------------------------

TEST_F(ClassicBinding, OpenRecordsPerRoute) {
  struct Case {
    const char* name;
    OpenRequest request;
    const char* record;
  };
  OpenRequest with_gateway = server_request();
  with_gateway.gateway_host = "gw01";
  with_gateway.gateway_service = "sapgw03";
  OpenRequest without_host = server_request();
  without_host.host_name.reset();
  OpenRequest empty_host = server_request();
  empty_host.host_name = "";
  OpenRequest r2 = server_request();
  r2.route = OpenRoute::kGateway;
  r2.gateway_host = "gw02";
  OpenRequest destination;
  destination.route = OpenRoute::kDestination;
  destination.destination = "PRD";
  destination.client = "100";
  destination.user = "MONITOR";
  destination.password = "secret";
  destination.language = "D";
  const Case cases[] = {
      {"server", server_request(),
       "RfcOpen dest='PRD' mode=0 host='app01' sysnr=3 gwhost=null gwserv=null client='100' "
       "user='MONITOR     ' passwd='secret    ' lang='E' trace=0"},
      {"server through a gateway", with_gateway,
       "RfcOpen dest='PRD' mode=0 host='app01' sysnr=3 gwhost='gw01' gwserv='sapgw03' "
       "client='100' user='MONITOR     ' passwd='secret    ' lang='E' trace=0"},
      {"no host", without_host,
       "RfcOpen dest='PRD' mode=0 host=null sysnr=3 gwhost=null gwserv=null client='100' "
       "user='MONITOR     ' passwd='secret    ' lang='E' trace=0"},
      {"empty host", empty_host,
       "RfcOpen dest='PRD' mode=0 host='' sysnr=3 gwhost=null gwserv=null client='100' "
       "user='MONITOR     ' passwd='secret    ' lang='E' trace=0"},
      {"R/2", r2,
       "RfcOpen dest='PRD' mode=1 gwhost='gw02' gwserv=null client='100' user='MONITOR     ' "
       "passwd='secret    ' lang='E' trace=0"},
      {"destination", destination,
       "RfcOpenEx CLIENT=100 USER=MONITOR PASSWD=secret LANG=D DEST=PRD"},
  };
  for (const Case& c : cases) {
    fake.log.clear();
    const OpenOutcome outcome = library_->open(c.request);
    ASSERT_NE(outcome.connection, nullptr) << c.name;
    ASSERT_FALSE(fake.log.empty()) << c.name;
    EXPECT_EQ(fake.log.front(), c.record) << c.name;
  }
}

void record_abort_placeholder(const RfcFailure&) {}

// A value with a blank goes in double quotes; the library is pointed at the
// run's copy of the destination file by its full path, whatever RFC_INI
// named before: a copy in the working directory with the directory in front
// of it, one in the run's private directory as it is named.
TEST_F(ClassicBinding, DestinationOpenQuotesBlanksAndSetsRfcIni) {
  std::string in_working_directory;
  ASSERT_TRUE(working_directory_file("SapRfc.ini.4242", &in_working_directory));
  struct Case {
    std::string copy;
    std::string rfc_ini;
  };
  const Case cases[] = {
      {"SapRfc.ini.4242", in_working_directory},
      {"/tmp/velotrix-65534/1a2b3c4d/SapRfc.ini.4242",
       "/tmp/velotrix-65534/1a2b3c4d/SapRfc.ini.4242"},
  };
  for (const Case& c : cases) {
    fake.log.clear();
    ASSERT_TRUE(set_environment_variable("RFC_INI", "/elsewhere/saprfc.ini"));
    OpenRequest request;
    request.route = OpenRoute::kDestination;
    request.destination = "PRD";
    request.client = "100";
    request.user = "MONITOR";
    request.password = "two words ";
    request.language = "D";
    request.destination_copy = c.copy;
    const std::unique_ptr<RfcConnection> connection = library_->open(request).connection;
    ASSERT_NE(connection, nullptr) << c.copy;
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{
                  "RfcOpenEx CLIENT=100 USER=MONITOR PASSWD=\"two words \" LANG=D DEST=PRD",
                  "RFC_INI=" + c.rfc_ini}))
        << c.copy;
  }
  unsetenv("RFC_INI");
}

// The library may read the option records, their texts, the connect string
// and the environment record again at any later call: they outlive the
// request they were made from and the open itself.
TEST_F(ClassicBinding, WhatAnOpenHandsOverLivesAsLongAsTheConnection) {
  const std::string long_value(40, 'x');  // beyond any short-string buffer
  struct Case {
    const char* name;
    OpenRoute route;
    std::string again;
  };
  const Case cases[] = {
      {"server", OpenRoute::kApplicationServer,
       "again RfcOpen dest='PRD' mode=0 host='app01' sysnr=3 gwhost='gw-" + long_value +
           "' gwserv='sapgw03' client='100' user='MONITOR-" + long_value + "' passwd='secret-" +
           long_value + "' lang='E' trace=0"},
      {"R/2", OpenRoute::kGateway,
       "again RfcOpen dest='PRD' mode=1 gwhost='gw-" + long_value +
           "' gwserv='sapgw03' client='100' user='MONITOR-" + long_value + "' passwd='secret-" +
           long_value + "' lang='E' trace=0"},
      {"destination", OpenRoute::kDestination,
       "again RfcOpenEx CLIENT=100 USER=MONITOR-" + long_value + " PASSWD=secret-" + long_value +
           " LANG=E DEST=PRD"},
  };
  for (const Case& c : cases) {
    fake = FakeLibrary{};
    library_ = bind_classic_functions(kFakeFunctions);
    library_->set_abort_handler(record_abort_placeholder);
    std::unique_ptr<RfcConnection> connection;
    {
      OpenRequest request = server_request();
      request.route = c.route;
      request.gateway_host = "gw-" + long_value;
      request.gateway_service = "sapgw03";
      request.user = "MONITOR-" + long_value;
      request.password = "secret-" + long_value;
      connection = library_->open(request).connection;
      request.user.assign(request.user.size(), '#');
      request.password.assign(request.password.size(), '#');
    }
    ASSERT_NE(connection, nullptr) << c.name;
    std::string overwrite(4096, '-');  // reuses what a local record would have held
    fake.log.clear();
    fake.reread = true;
    FunctionCall call = two_table_call();
    LoggedProgress progress;
    connection->call(call, progress);
    std::erase_if(fake.log, [](const std::string& line) { return !line.starts_with("again "); });
    EXPECT_EQ(fake.log, (std::vector<std::string>{c.again, "again RfcEnvironment same"})) << c.name;
  }
  unsetenv("RFC_INI");
}

// A failed open gives the library's reason and its last error verbatim; the
// last error's key tells a refused logon from a connection not made.
TEST_F(ClassicBinding, FailedOpenGivesTheLibrarysReason) {
  struct Case {
    const char* name;
    OpenRoute route;
    const char* record_message;  // RfcOpenEx's own record
    const char* key;             // of the last error
    const char* reason;
    FailureKind kind;
    FailedStep step;
  };
  const Case cases[] = {
      {"RfcOpen: the last error", OpenRoute::kApplicationServer, "", "RFC_ERROR_LOGON_FAILURE",
       "logon refused", FailureKind::kLogonRefused, FailedStep::kOpen},
      {"RfcOpen through a gateway", OpenRoute::kGateway, "", "RFC_ERROR_COMMUNICATION",
       "logon refused", FailureKind::kConnectionBroken, FailedStep::kOpen},
      {"RfcOpenEx: its record", OpenRoute::kDestination, "destination unknown",
       "RFC_ERROR_COMMUNICATION", "destination unknown", FailureKind::kConnectionBroken,
       FailedStep::kOpenDestination},
      {"RfcOpenEx, empty record: the last error", OpenRoute::kDestination, "",
       "RFC_ERROR_LOGON_FAILURE", "logon refused", FailureKind::kLogonRefused,
       FailedStep::kOpenDestination},
  };
  for (const Case& c : cases) {
    fake = FakeLibrary{};
    fake.open_fails = true;
    fake.open_ex_message = c.record_message;
    put(fake.last_error.key, c.key);
    put(fake.last_error.status, "ST");
    put(fake.last_error.message, "logon refused");
    put(fake.last_error.intstat, "IS");
    OpenRequest request = server_request();
    request.route = c.route;
    const OpenOutcome outcome = library_->open(request);
    EXPECT_EQ(outcome.connection, nullptr) << c.name;
    EXPECT_EQ(outcome.failure.reason, c.reason) << c.name;
    EXPECT_EQ(outcome.failure.kind, c.kind) << c.name;
    EXPECT_EQ(outcome.failure.step, c.step) << c.name;
    EXPECT_FALSE(outcome.failure.ends_run()) << c.name;
    EXPECT_TRUE(outcome.failure.traced) << c.name << ": the library writes its own trace";
    ASSERT_TRUE(outcome.failure.record.has_value()) << c.name;
    EXPECT_EQ(outcome.failure.record->key, c.key) << c.name;
    EXPECT_EQ(outcome.failure.record->status, "ST") << c.name;
    EXPECT_EQ(outcome.failure.record->message, "logon refused") << c.name;
    EXPECT_EQ(outcome.failure.record->internal_status, "IS") << c.name;
  }
  unsetenv("RFC_INI");
}

TEST_F(ClassicBinding, ConnectionsCloseOnceAndNotAfterCloseAll) {
  std::unique_ptr<RfcConnection> first = library_->open(server_request()).connection;
  std::unique_ptr<RfcConnection> second = library_->open(server_request()).connection;
  std::unique_ptr<RfcConnection> third = library_->open(server_request()).connection;
  EXPECT_EQ(first->number(), 1u);
  EXPECT_EQ(third->number(), 3u);
  fake.log.clear();
  second.reset();
  EXPECT_EQ(fake.log, std::vector<std::string>{"RfcClose 2"});

  fake.log.clear();
  library_->close_all();
  first.reset();
  third.reset();
  EXPECT_EQ(fake.log, std::vector<std::string>{"RfcClose 0"});

  // A connection opened after close_all closes itself again.
  std::unique_ptr<RfcConnection> fourth = library_->open(server_request()).connection;
  fake.log.clear();
  fourth.reset();
  EXPECT_EQ(fake.log, std::vector<std::string>{"RfcClose 4"});
}

// ---- Calls ---------------------------------------------------------------

constexpr const char* kCreates[] = {"ItCreate FIRST 6 0 0", "ItCreate SECOND 5 0 0"};
constexpr const char* kInstalls[] = {"RfcInstallStructure SFIRST HOST:4/4/0/0 NO:4/2/0/0",
                                     "RfcInstallStructure SSECOND TYP:0/3/0/0 ID:0/2/0/0"};
constexpr const char* kCall =
    "RfcCall 1 Z_TWO USER=0/8:MONITOR  LIMIT=8/4:7 end | FIRST#11/6 SECOND#12/5 end";
constexpr const char* kReceive =
    "RfcReceive 1 NOTE=0/5:12345 COUNT=8/4:0 end | FIRST#11/6 SECOND#12/5 end";
constexpr const char* kReads[] = {"ItGetLine FIRST 1", "ItGetLine SECOND 1", "ItGetLine SECOND 2"};
constexpr const char* kDeletes[] = {"ItDelete FIRST", "ItDelete SECOND"};

std::vector<std::string> steps(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

template <std::size_t N>
std::vector<std::string> lines(const char* const (&list)[N]) {
  return {std::begin(list), std::end(list)};
}

// Where the call failed, by the library's record: a table or structure
// operation that fails ends the run (a library fault naming the step and its
// table), a failed RfcCall is the call's failure.
TEST_F(ClassicBinding, CallStepsAndWhereTheyStop) {
  struct Case {
    const char* name;
    std::string fault;
    int call_code;
    std::vector<std::string> log;
    std::optional<FailureKind> kind;  // none: the call went through
    FailedStep step;
    std::string subject;
    std::string last_message;
  };
  const std::vector<std::string> through = {kCall, "sent", kReceive, "received"};
  const Case cases[] = {
      {"all goes through", "", 0,
       steps({lines(kCreates), lines(kInstalls), through, lines(kReads), lines(kDeletes)}),
       std::nullopt, FailedStep::kSend, "", ""},
      {"ItCreate fails: the first table goes quietly", "ItCreate SECOND", 0,
       steps({lines(kCreates), {"ItDelete FIRST"}}), FailureKind::kLibraryFault,
       FailedStep::kCreateTable, "SECOND", "ItCreate SECOND failed"},
      {"RfcInstallStructure fails: no call", "RfcInstallStructure SSECOND", 0,
       steps({lines(kCreates), lines(kInstalls), lines(kDeletes)}), FailureKind::kLibraryFault,
       FailedStep::kInstallStructure, "SSECOND", "RfcInstallStructure SSECOND failed"},
      {"RfcCall fails: no receive, the tables deleted", "", 1,
       steps({lines(kCreates), lines(kInstalls), {kCall, "sent"}, lines(kDeletes)}),
       FailureKind::kRejected, FailedStep::kSend, "", "call refused"},
      {"ItGetLine fails: no further row, the tables go quietly", "ItGetLine SECOND", 0,
       steps({lines(kCreates),
              lines(kInstalls),
              through,
              {"ItGetLine FIRST 1", "ItGetLine SECOND 1"},
              lines(kDeletes)}),
       FailureKind::kLibraryFault, FailedStep::kReadRows, "SECOND", "ItGetLine SECOND failed"},
      {"ItDelete fails: the second goes quietly", "ItDelete FIRST", 0,
       steps({lines(kCreates), lines(kInstalls), through, lines(kReads), lines(kDeletes)}),
       FailureKind::kLibraryFault, FailedStep::kDeleteTable, "FIRST", "ItDelete FIRST failed"},
      {"a failed call whose table ItDelete fails ends the run there", "ItDelete FIRST", 1,
       steps({lines(kCreates), lines(kInstalls), {kCall, "sent"}, lines(kDeletes)}),
       FailureKind::kLibraryFault, FailedStep::kDeleteTable, "FIRST", "ItDelete FIRST failed"},
  };
  for (const Case& c : cases) {
    fake = FakeLibrary{};
    library_ = bind_classic_functions(kFakeFunctions);  // installs its structures anew
    std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
    fake.log.clear();
    fake.fault = c.fault;
    fake.call_code = c.call_code;
    FunctionCall call = two_table_call();
    LoggedProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    EXPECT_EQ(fake.log, c.log) << c.name;
    // Only the table whose ItDelete failed is still the library's.
    EXPECT_EQ(fake.tables.size(), c.fault.starts_with("ItDelete") ? 1u : 0u) << c.name;
    if (!c.kind.has_value()) {
      EXPECT_TRUE(outcome.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(outcome.failure.has_value()) << c.name;
    const RfcFailure& failure = *outcome.failure;
    EXPECT_EQ(failure.kind, *c.kind) << c.name;
    EXPECT_EQ(failure.ends_run(), *c.kind == FailureKind::kLibraryFault) << c.name;
    EXPECT_EQ(failure.step, c.step) << c.name;
    EXPECT_EQ(failure.subject, c.subject) << c.name;
    EXPECT_EQ(failure.reason, c.last_message) << c.name;
    EXPECT_TRUE(failure.traced) << c.name;
    ASSERT_TRUE(failure.record.has_value()) << c.name;
    EXPECT_EQ(failure.record->message, c.last_message) << c.name;
  }
}

TEST_F(ClassicBinding, FailureKindsPerCode) {
  struct Case {
    int call_code;
    int receive_code;
    const char* exception;
    FailureKind kind;
    const char* expected_exception;
  };
  const Case cases[] = {
      {0, 1, "X", FailureKind::kRejected, ""},
      {0, 2, "NOT_FOUND", FailureKind::kAbapException, "NOT_FOUND"},
      {0, 3, "SYSTEM_FAILURE", FailureKind::kSystemException, "SYSTEM_FAILURE"},
      {0, 2, nullptr, FailureKind::kAbapException, ""},
      {0, 9, "X", FailureKind::kOtherCode, ""},
      {2, 0, "X", FailureKind::kAbapException, ""},  // no receive, so no exception's name
      {3, 0, "X", FailureKind::kSystemException, ""},
      {-1, 0, "X", FailureKind::kOtherCode, ""},
  };
  std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
  for (const Case& c : cases) {
    fake.call_code = c.call_code;
    fake.receive_code = c.receive_code;
    fake.exception = c.exception;
    put(fake.last_error.key, "RFC_ERROR_SYSTEM_FAILURE");
    FunctionCall call = two_table_call();
    LoggedProgress progress;
    const CallOutcome outcome = connection->call(call, progress);
    const std::string where = std::to_string(c.call_code) + "/" + std::to_string(c.receive_code);
    ASSERT_TRUE(outcome.failure.has_value()) << where;
    const RfcFailure& failure = *outcome.failure;
    EXPECT_EQ(failure.kind, c.kind) << where;
    EXPECT_EQ(failure.step, c.call_code != 0 ? FailedStep::kSend : FailedStep::kReceive) << where;
    EXPECT_EQ(failure.exception, c.expected_exception) << where;
    EXPECT_EQ(failure.reason, c.call_code != 0 ? "call refused" : "receive refused") << where;
    ASSERT_TRUE(failure.record.has_value()) << where;
    EXPECT_EQ(failure.record->message, failure.reason) << where;
    EXPECT_EQ(failure.record->key, "RFC_ERROR_SYSTEM_FAILURE") << where;
    EXPECT_FALSE(failure.ends_run()) << where;
    EXPECT_EQ(call.tables[1].rows, (std::vector<CallRow>{{"old", "ro"}})) << where;
  }
}

TEST_F(ClassicBinding, AnswerIsCopiedBack) {
  std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
  FunctionCall call = two_table_call();
  LoggedProgress progress;
  const CallOutcome outcome = connection->call(call, progress);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(call.importing[0].text, "hello");
  EXPECT_EQ(call.importing[1].integer, 42);
  EXPECT_EQ(call.tables[0].rows, (std::vector<CallRow>{{"ABCD", "EF"}}));
  // The rows that came back take the place of those the table held.
  EXPECT_EQ(call.tables[1].rows, (std::vector<CallRow>{{"abc", "de"}, {"fgh", "ij"}}));
}

// A row holds the values of the fields the caller reads alone, in their
// order; the library's row is laid out with all of them all the same.
TEST_F(ClassicBinding, RowsHoldTheUsedFieldsAlone) {
  std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
  FunctionCall call = two_table_call();
  call.tables[0].fields[0].used = false;
  call.tables[1].fields[1].used = false;
  fake.log.clear();
  LoggedProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  EXPECT_EQ(call.tables[0].rows, (std::vector<CallRow>{{"EF"}}));
  EXPECT_EQ(call.tables[1].rows, (std::vector<CallRow>{{"abc"}, {"fgh"}}));
  EXPECT_EQ(fake.log.front(), kCreates[0]);
}

// SAP documents that RfcReceive is given the table list RfcCall was given.
TEST_F(ClassicBinding, CallAndReceiveGetTheSameTableList) {
  std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
  FunctionCall call = two_table_call();
  LoggedProgress progress;
  ASSERT_TRUE(connection->call(call, progress).ok());
  ASSERT_NE(fake.call_tables, nullptr);
  EXPECT_EQ(fake.receive_tables, fake.call_tables);
}

TEST_F(ClassicBinding, StructuresAreInstalledOncePerLibrary) {
  std::unique_ptr<RfcConnection> connection = library_->open(server_request()).connection;
  LoggedProgress progress;
  FunctionCall first = two_table_call();
  ASSERT_TRUE(connection->call(first, progress).ok());
  fake.log.clear();
  FunctionCall again = two_table_call();
  ASSERT_TRUE(connection->call(again, progress).ok());
  EXPECT_EQ(fake.log, steps({lines(kCreates),
                             {kCall, "sent", kReceive, "received"},
                             lines(kReads),
                             lines(kDeletes)}));
}

// ---- The abort handler ---------------------------------------------------

RfcFailure handled_failure;
int handled_calls = 0;

void record_abort(const RfcFailure& failure) {
  handled_failure = failure;
  ++handled_calls;
}

// The library names the operation in which the connection broke; the
// handler gets the broken connection there, with the library's last error,
// each field to its end.
TEST_F(ClassicBinding, TrampolinePassesTheLastErrorEachFieldToItsEnd) {
  struct OperationCase {
    const char* operation;  // null: the library named none
    FailedStep step;
  };
  const OperationCase cases[] = {
      {"RfcReceive", FailedStep::kReceive},
      {"RfcCall", FailedStep::kSend},
      {"RfcClose", FailedStep::kInLibrary},
      {nullptr, FailedStep::kInLibrary},
  };
  library_->set_abort_handler(record_abort);
  ASSERT_NE(fake.handler, nullptr);
  std::memset(fake.last_error.key, 'K', sizeof fake.last_error.key);  // no NUL in the field
  put(fake.last_error.status, "S");
  put(fake.last_error.message, "connection closed");
  put(fake.last_error.intstat, "CLOSED");
  for (const OperationCase& c : cases) {
    const std::string name = c.operation != nullptr ? c.operation : "";
    handled_calls = 0;
    handled_failure = RfcFailure{};
    std::string operation = name;
    fake.handler(c.operation != nullptr ? operation.data() : nullptr);
    EXPECT_EQ(handled_calls, 1) << name;
    EXPECT_EQ(handled_failure.kind, FailureKind::kConnectionBroken) << name;
    EXPECT_EQ(handled_failure.step, c.step) << name;
    EXPECT_EQ(handled_failure.subject, name) << name;
    EXPECT_TRUE(handled_failure.ends_run()) << name;
    EXPECT_EQ(handled_failure.reason, "connection closed") << name;
    EXPECT_TRUE(handled_failure.traced) << name;
    ASSERT_TRUE(handled_failure.record.has_value()) << name;
    EXPECT_EQ(handled_failure.record->key, std::string(sizeof fake.last_error.key, 'K'));
    EXPECT_EQ(handled_failure.record->status, "S");
    EXPECT_EQ(handled_failure.record->message, "connection closed");
    EXPECT_EQ(handled_failure.record->internal_status, "CLOSED");
  }

  library_->set_abort_handler(nullptr);
  EXPECT_EQ(fake.handler, nullptr);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"RfcEnvironment handler", "RfcEnvironment none"}));
}

// The library reads the destination file itself, through RFC_INI, and
// writes its own trace.
TEST_F(ClassicBinding, ReadsItsCopyOfTheDestinationFileAndWritesItsOwnTrace) {
  EXPECT_TRUE(library_->wants_destination_copy());
  EXPECT_TRUE(library_->writes_own_trace());
}

}  // namespace

}  // namespace velotrix
