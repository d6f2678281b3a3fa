// The NetWeaver stand-in (libsapnwrfc.so) loaded as the sensor loads it,
// against a real sapsim: opens, calls with their values and table rows
// field by field in UTF-16, the error record of each failure, and a broken
// connection that ends no process.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/rfclib/nw_abi.h"
#include "sim/rfclib/sim_process.h"

namespace standin {

namespace {

// The library's functions, resolved by their plain names.
struct Nw {
  decltype(&::RfcOpenConnection) open = nullptr;
  decltype(&::RfcCloseConnection) close = nullptr;
  decltype(&::RfcGetFunctionDesc) describe = nullptr;
  decltype(&::RfcCreateFunction) create = nullptr;
  decltype(&::RfcDestroyFunction) destroy = nullptr;
  decltype(&::RfcInvoke) invoke = nullptr;
  decltype(&::RfcSetChars) set_chars = nullptr;
  decltype(&::RfcGetChars) get_chars = nullptr;
  decltype(&::RfcSetBytes) set_bytes = nullptr;
  decltype(&::RfcGetBytes) get_bytes = nullptr;
  decltype(&::RfcSetInt) set_int = nullptr;
  decltype(&::RfcGetInt) get_int = nullptr;
  decltype(&::RfcGetTable) get_table = nullptr;
  decltype(&::RfcGetStructure) get_structure = nullptr;
  decltype(&::RfcGetRowCount) row_count = nullptr;
  decltype(&::RfcMoveTo) move_to = nullptr;
  decltype(&::RfcGetCurrentRow) current_row = nullptr;
  decltype(&::RfcAppendNewRow) append_row = nullptr;
  decltype(&::RfcGetVersion) version = nullptr;
  decltype(&::RfcSetIniPath) set_ini_path = nullptr;
  decltype(&::RfcDescribeType) describe_type = nullptr;
  decltype(&::RfcDescribeFunction) describe_function = nullptr;
  decltype(&::RfcGetFieldCount) field_count = nullptr;
  decltype(&::RfcGetFieldDescByIndex) field_by_index = nullptr;
  decltype(&::RfcGetFieldDescByName) field_by_name = nullptr;
  decltype(&::RfcGetParameterCount) parameter_count = nullptr;
  decltype(&::RfcGetParameterDescByIndex) parameter_by_index = nullptr;
  decltype(&::RfcGetParameterDescByName) parameter_by_name = nullptr;
};

template <typename F>
void resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) ADD_FAILURE() << name << " not exported";
}

const Nw& nw_library() {
  static const Nw nw = [] {
    Nw n;
    void* library = dlopen(NW_STANDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << dlerror();
      return n;
    }
    resolve(library, "RfcOpenConnection", n.open);
    resolve(library, "RfcCloseConnection", n.close);
    resolve(library, "RfcGetFunctionDesc", n.describe);
    resolve(library, "RfcCreateFunction", n.create);
    resolve(library, "RfcDestroyFunction", n.destroy);
    resolve(library, "RfcInvoke", n.invoke);
    resolve(library, "RfcSetChars", n.set_chars);
    resolve(library, "RfcGetChars", n.get_chars);
    resolve(library, "RfcSetBytes", n.set_bytes);
    resolve(library, "RfcGetBytes", n.get_bytes);
    resolve(library, "RfcSetInt", n.set_int);
    resolve(library, "RfcGetInt", n.get_int);
    resolve(library, "RfcGetTable", n.get_table);
    resolve(library, "RfcGetStructure", n.get_structure);
    resolve(library, "RfcGetRowCount", n.row_count);
    resolve(library, "RfcMoveTo", n.move_to);
    resolve(library, "RfcGetCurrentRow", n.current_row);
    resolve(library, "RfcAppendNewRow", n.append_row);
    resolve(library, "RfcGetVersion", n.version);
    resolve(library, "RfcSetIniPath", n.set_ini_path);
    resolve(library, "RfcDescribeType", n.describe_type);
    resolve(library, "RfcDescribeFunction", n.describe_function);
    resolve(library, "RfcGetFieldCount", n.field_count);
    resolve(library, "RfcGetFieldDescByIndex", n.field_by_index);
    resolve(library, "RfcGetFieldDescByName", n.field_by_name);
    resolve(library, "RfcGetParameterCount", n.parameter_count);
    resolve(library, "RfcGetParameterDescByIndex", n.parameter_by_index);
    resolve(library, "RfcGetParameterDescByName", n.parameter_by_name);
    return n;
  }();
  return nw;
}

// A text as UTF-16: the test's texts are ASCII.
std::u16string u16(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Back to 8 bits, each unit above 0xFF as '?'.
std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

struct Error {
  nw::ErrorInfo info{};
  std::string key() const { return narrow(info.key); }
  std::string message() const { return narrow(info.message); }
};

constexpr const char* kVersions =
    R"([{"interface":"XMB","version":"0.1"},{"interface":"XAL","version":"1.0"}])";

// The system PRD on {HOST}:3300 with one account, plus `extra` members.
std::string prd(const std::string& extra = "", const std::string& versions = kVersions) {
  return R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}],
    "versions":)" +
         versions + R"(,
    "work_processes":[{"WP_NO":"01","WP_TYP":"DIA","WP_MANDT":"100","WP_BNAME":"SMITH"},
                      {"WP_NO":"02","WP_TYP":"BTC"}])" +
         extra + "}]}";
}

// The same system under another name: the library keeps the descriptions
// it looked up per system, for the life of the process.
std::string renamed(std::string scenario, const std::string& name) {
  const std::string from = R"("name":"PRD")";
  scenario.replace(scenario.find(from), from.size(), R"("name":")" + name + R"(")");
  return scenario;
}

// WPLISTNMS laid out otherwise: WP_REPORT as CHAR 40, an integer and raw
// bytes added, WP_TABLE and the other fields the sensor does not read left
// out, another order.
constexpr const char* kOtherLayout = R"(,
    "functions":{"SXMI_XMB_WP_LIST_READ":{"layouts":{"WP_LIST_NAMES":[
      {"name":"WP_BNAME","type":"CHAR","length":12},
      {"name":"WP_INDEX","type":"INT4"},
      {"name":"WP_TYP","type":"CHAR","length":3},
      {"name":"WP_FLAG","type":"RAW","length":1},
      {"name":"WP_REPORT","type":"CHAR","length":40},
      {"name":"WP_MANDT","type":"CHAR","length":3}]}}})";

class NwStandin : public SimTest {
 protected:
  const Nw& n = nw_library();
  std::vector<nw::DataHandle> made_;

  // sapsim logs a call after answering it: wait until `count` lines are there.
  std::vector<std::string> wait_log(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::vector<std::string> lines = log_lines();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lines = log_lines();
    }
    return lines;
  }

  nw::ConnectionHandle open(const std::vector<std::pair<std::string, std::string>>& parameters,
                            Error& e) {
    std::vector<std::u16string> texts;
    for (const auto& [name, value] : parameters) {
      texts.push_back(u16(name));
      texts.push_back(u16(value == "{HOST}" ? host : value));
    }
    std::vector<nw::ConnectionParameter> list;
    for (std::size_t i = 0; i < texts.size(); i += 2) {
      list.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    }
    return n.open(list.data(), static_cast<unsigned>(list.size()), &e.info);
  }

  nw::ConnectionHandle open_prd(const char* password = "Secret1") {
    Error e;
    nw::ConnectionHandle c = open({{"ashost", "{HOST}"},
                                   {"sysnr", "00"},
                                   {"client", "100"},
                                   {"user", "MONITOR"},
                                   {"passwd", password},
                                   {"lang", "E"}},
                                  e);
    EXPECT_NE(c, nullptr) << e.message();
    return c;
  }

  nw::DataHandle function(nw::ConnectionHandle c, const char* name) {
    Error e;
    nw::FunctionDescHandle d = n.describe(c, u16(name).c_str(), &e.info);
    EXPECT_NE(d, nullptr) << name << ": " << e.message();
    if (d == nullptr) return nullptr;
    nw::DataHandle f = n.create(d, &e.info);
    EXPECT_NE(f, nullptr) << name;
    made_.push_back(f);
    return f;
  }

  // Destroys the functions a test left; those it destroyed itself are
  // refused as invalid handles.
  void TearDown() override {
    Error e;
    for (nw::DataHandle f : made_) n.destroy(f, &e.info);
    SimTest::TearDown();
  }

  nw::Rc set(nw::DataHandle data, const char* name, const std::u16string& value) {
    Error e;
    return n.set_chars(data, u16(name).c_str(), value.data(), static_cast<unsigned>(value.size()),
                       &e.info);
  }

  // The field's characters, `length` of them, with the code of the read.
  std::u16string get(nw::DataHandle data, const char* name, unsigned length, nw::Rc* rc = nullptr) {
    std::u16string buffer(length, u'#');
    Error e;
    const nw::Rc got = n.get_chars(data, u16(name).c_str(), buffer.data(), length, &e.info);
    if (rc != nullptr) *rc = got;
    EXPECT_EQ(got, rc == nullptr ? nw::kOk : got) << name << ": " << e.message();
    return buffer;
  }

  nw::DataHandle table(nw::DataHandle function, const char* name) {
    nw::DataHandle t = nullptr;
    Error e;
    EXPECT_EQ(n.get_table(function, u16(name).c_str(), &t, &e.info), nw::kOk) << name;
    return t;
  }

  unsigned rows(nw::DataHandle table) {
    unsigned count = 0;
    Error e;
    EXPECT_EQ(n.row_count(table, &count, &e.info), nw::kOk);
    return count;
  }

  // Logs on to XMI with values the scenario accepts.
  void xmi_logon(nw::ConnectionHandle c, std::u16string company = u"ACME") {
    nw::DataHandle f = function(c, "SXMI_LOGON");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(set(f, "EXTCOMPANY", company), nw::kOk);
    EXPECT_EQ(set(f, "EXTPRODUCT", u"VELOTRIX"), nw::kOk);
    EXPECT_EQ(set(f, "INTERFACE", u"XMB"), nw::kOk);
    EXPECT_EQ(set(f, "VERSION", u"0.1"), nw::kOk);
    Error e;
    ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
    const std::u16string session = get(f, "SESSIONID", 24);
    EXPECT_EQ(session.find(u' '), std::u16string::npos);
    EXPECT_EQ(n.destroy(f, &e.info), nw::kOk);
  }
};

// ---- opens -------------------------------------------------------------------------

TEST_F(NwStandin, OpensLogOnOrSayWhyNot) {
  start(prd());
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> parameters;
    nw::Rc code;
    nw::Group group;
    std::string key;
    std::string message;
  };
  const std::vector<std::pair<std::string, std::string>> logon = {
      {"client", "100"}, {"user", "MONITOR"}, {"passwd", "Secret1"}, {"lang", "E"}};
  const auto with = [&](std::vector<std::pair<std::string, std::string>> p) {
    p.insert(p.end(), logon.begin(), logon.end());
    return p;
  };
  const Case cases[] = {
      {"application server", with({{"ashost", "{HOST}"}, {"sysnr", "00"}}), nw::kOk, nw::kGroupOk,
       "", ""},
      {"names in any case, unused ones accepted",
       with({{"ASHost", "{HOST}"}, {"SYSNR", "00"}, {"saprouter", "/H/x/S/3299"}}), nw::kOk,
       nw::kGroupOk, "", ""},
      {"message server, reached like a gateway",
       with({{"mshost", "{HOST}"}, {"msserv", "3300"}, {"r3name", "PRD"}, {"group", "PUBLIC"}}),
       nw::kOk, nw::kGroupOk, "", ""},
      {"wrong password",
       {{"ashost", "{HOST}"},
        {"sysnr", "00"},
        {"client", "100"},
        {"user", "MONITOR"},
        {"passwd", "wrong"}},
       nw::kLogonFailure,
       nw::kLogonFailureGroup,
       "RFC_LOGON_FAILURE",
       "Name or password is incorrect (repeat logon)"},
      {"nothing listens", with({{"ashost", "{HOST}"}, {"sysnr", "42"}}), nw::kCommunicationFailure,
       nw::kCommunicationFailureGroup, "RFC_COMMUNICATION_FAILURE",
       "partner '" + host + ":3342' not reached"},
      {"no host", with({{"sysnr", "00"}}), nw::kInvalidParameter, nw::kExternalRuntimeFailure,
       "RFC_INVALID_PARAMETER", "Parameter ASHOST or MSHOST is missing"},
      {"no system number", with({{"ashost", "{HOST}"}}), nw::kInvalidParameter,
       nw::kExternalRuntimeFailure, "RFC_INVALID_PARAMETER", "Parameter SYSNR is missing"},
  };
  for (const Case& c : cases) {
    Error e;
    nw::ConnectionHandle h = open(c.parameters, e);
    EXPECT_EQ(h != nullptr, c.code == nw::kOk) << c.name;
    EXPECT_EQ(e.info.code, c.code) << c.name;
    EXPECT_EQ(e.info.group, c.group) << c.name;
    EXPECT_EQ(e.key(), c.key) << c.name;
    EXPECT_EQ(e.message(), c.message) << c.name;
    if (h != nullptr) {
      EXPECT_EQ(n.close(h, &e.info), nw::kOk) << c.name;
    }
  }
  const std::vector<std::string> lines = wait_log(1);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("via":"RfcOpenConnection","client":"100","user":"MONITOR")"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(raw_trace(), "");  // the NetWeaver stand-in writes no Dev_Rfc.Trc
}

TEST_F(NwStandin, VersionAndIniPath) {
  unsigned major = 0, minor = 0, patch = 9;
  const nw::SapUc* text = n.version(&major, &minor, &patch);
  // Release 7.50 as SAP's library counts it: a major version of four digits.
  EXPECT_EQ(major, 7500u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(patch, 12u);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string_view(text), u"7500.0.12 (7.50 patch level 12, stand-in)");
  Error e;
  EXPECT_EQ(n.set_ini_path(u".", &e.info), nw::kOk);
}

// ---- calls ---------------------------------------------------------------------------

TEST_F(NwStandin, VersionsCallGivesItsRowsFieldByField) {
  start(prd());
  nw::ConnectionHandle c = open_prd();
  nw::DataHandle f = function(c, "SXMI_VERSIONS_GET");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(set(f, "INTERFACE", u"*"), nw::kOk);
  Error e;
  ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
  EXPECT_EQ(e.info.code, nw::kOk);
  nw::DataHandle t = table(f, "VERSIONS");
  ASSERT_EQ(rows(t), 2u);
  std::vector<std::u16string> seen;
  for (unsigned i = 0; i < 2; ++i) {
    ASSERT_EQ(n.move_to(t, i, &e.info), nw::kOk);
    nw::DataHandle row = n.current_row(t, &e.info);
    ASSERT_NE(row, nullptr);
    seen.push_back(get(row, "INTERFACE", 3) + u"|" + get(row, "VERSION", 10));
  }
  EXPECT_EQ(seen[0], u"XMB|0.1       ");
  EXPECT_EQ(seen[1], u"XAL|1.0       ");

  // Past the end, the current row stays.
  EXPECT_EQ(n.move_to(t, 2, &e.info), nw::kTableMoveEof);
  EXPECT_EQ(e.key(), "RFC_TABLE_MOVE_EOF");
  EXPECT_EQ(get(t, "INTERFACE", 3), u"XAL");  // a table's fields are its current row's

  // The function is sent as the classic library sends it; asking for its
  // description is not logged.
  const std::vector<std::string> lines = wait_log(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(
      lines[1],
      R"({"event":"call","system":"PRD","function":"SXMI_VERSIONS_GET","exporting":{"INTERFACE":"*  "},"tables":{"VERSIONS":0},"rc":0,"exception":""})");
  EXPECT_EQ(n.destroy(f, &e.info), nw::kOk);
  EXPECT_EQ(n.row_count(t, nullptr, &e.info), nw::kInvalidHandle);  // gone with its function
}

TEST_F(NwStandin, SessionWithWorkProcessRowsAndAnInteger) {
  start(prd());
  nw::ConnectionHandle c = open_prd();
  xmi_logon(c);
  nw::DataHandle f = function(c, "SXMI_XMB_WP_LIST_READ");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(set(f, "EXTERNAL_USER_NAME", u"MONITOR"), nw::kOk);
  Error e;
  ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
  int entries = -1;
  ASSERT_EQ(n.get_int(f, u"NUMBER_OF_ENTRIES", &entries, &e.info), nw::kOk);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(rows(table(f, "SRV_LIST_NUMBERS")), 0u);
  nw::DataHandle wp = table(f, "WP_LIST_NAMES");
  ASSERT_EQ(rows(wp), 2u);
  ASSERT_EQ(n.move_to(wp, 0, &e.info), nw::kOk);
  nw::DataHandle row = n.current_row(wp, &e.info);
  EXPECT_EQ(get(row, "WP_TYP", 3), u"DIA");
  EXPECT_EQ(get(row, "WP_BNAME", 12), u"SMITH       ");
  EXPECT_EQ(get(row, "WP_MANDT", 3), u"100");
  EXPECT_EQ(n.destroy(f, &e.info), nw::kOk);

  // A second invoke of a function made anew from the cached description.
  nw::DataHandle off = function(c, "SXMI_LOGOFF");
  ASSERT_EQ(set(off, "INTERFACE", u"XMB"), nw::kOk);
  EXPECT_EQ(n.invoke(c, off, &e.info), nw::kOk) << e.message();
  EXPECT_EQ(n.invoke(c, off, &e.info), nw::kAbapException);
  EXPECT_EQ(e.key(), "NOT_LOGGED_ON");
  Error again;
  EXPECT_EQ(n.describe(c, u"SXMI_LOGOFF", &again.info), n.describe(c, u"SXMI_LOGOFF", &e.info));
}

TEST_F(NwStandin, RowsSentAreAssembledFieldByField) {
  start(prd());
  nw::ConnectionHandle c = open_prd();
  xmi_logon(c);
  nw::DataHandle f = function(c, "SXMI_XMB_WP_LIST_READ");
  nw::DataHandle srv = table(f, "SRV_LIST_NUMBERS");
  Error e;
  nw::DataHandle row = n.append_row(srv, &e.info);
  ASSERT_NE(row, nullptr);
  const unsigned char address[4] = {127, 0, 0, 1};
  const unsigned char service[2] = {0x0c, 0xe4};
  ASSERT_EQ(n.set_bytes(row, u"HOSTADR", address, 4, &e.info), nw::kOk);
  ASSERT_EQ(n.set_bytes(srv, u"SERVNO", service, 2, &e.info), nw::kOk);  // the current row
  EXPECT_NE(n.append_row(srv, &e.info), nullptr);
  EXPECT_EQ(rows(srv), 2u);
  unsigned char back[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(n.get_bytes(row, u"HOSTADR", back, 6, &e.info), nw::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 6), std::string("\x7f\0\0\x01\0\0", 6));
  ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
  const std::vector<std::string> lines = wait_log(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(R"("tables":{"SRV_LIST_NUMBERS":2,"WP_LIST_NAMES":0})"),
            std::string::npos)
      << lines[2];
  EXPECT_NE(lines[2].find(R"("EXTERNAL_USER_NAME":"                ")"), std::string::npos)
      << "a value never set goes blank: " << lines[2];
  EXPECT_EQ(rows(srv), 0u);  // the answer's rows replace those sent
}

// ---- failures ------------------------------------------------------------------------

TEST_F(NwStandin, AbapExceptionsAndMessagesCarryTheirNames) {
  start(prd(R"(,"functions":{"SXMI_LOGOFF":{"rc":3,"exception":"SYSTEM_FAILURE"},
                             "SXMI_LOGON":{"rc":1,"reason":"scripted failure"}})"));
  nw::ConnectionHandle c = open_prd();
  struct Case {
    const char* function;
    nw::Rc code;
    nw::Group group;
    std::string key;
    std::string message;
  };
  const Case cases[] = {
      {"SXMI_XMB_WP_LIST_READ", nw::kAbapException, nw::kAbapApplicationFailure, "NOT_LOGGED_ON",
       "SXMI_XMB_WP_LIST_READ: exception NOT_LOGGED_ON"},
      {"SXMI_LOGOFF", nw::kAbapMessage, nw::kAbapRuntimeFailureGroup, "SYSTEM_FAILURE",
       "SXMI_LOGOFF: simulated failure"},
      // A failure the partner answers is no communication failure.
      {"SXMI_LOGON", nw::kUnknownError, nw::kExternalRuntimeFailure, "RFC_UNKNOWN_ERROR",
       "scripted failure"},
  };
  for (const Case& k : cases) {
    nw::DataHandle f = function(c, k.function);
    ASSERT_NE(f, nullptr) << k.function;
    Error e;
    EXPECT_EQ(n.invoke(c, f, &e.info), k.code) << k.function;
    EXPECT_EQ(e.info.code, k.code) << k.function;
    EXPECT_EQ(e.info.group, k.group) << k.function;
    EXPECT_EQ(e.key(), k.key) << k.function;
    EXPECT_EQ(e.message(), k.message) << k.function;
    n.destroy(f, &e.info);
  }
  // The connection stays open after each of them.
  Error e;
  EXPECT_NE(n.describe(c, u"SXMI_LOGOFF", &e.info), nullptr);
  EXPECT_EQ(raw_trace(), "");
}

TEST_F(NwStandin, ABrokenConnectionIsACommunicationFailureAndEndsNoProcess) {
  start(prd(R"(,"functions":{"SXMI_VERSIONS_GET":{"drop":true}})"));
  nw::ConnectionHandle c = open_prd();
  nw::DataHandle f = function(c, "SXMI_VERSIONS_GET");
  ASSERT_NE(f, nullptr);
  Error e;
  EXPECT_EQ(n.invoke(c, f, &e.info), nw::kCommunicationFailure);
  EXPECT_EQ(e.info.group, nw::kCommunicationFailureGroup);
  EXPECT_EQ(e.message(), "connection to partner broken");
  EXPECT_EQ(n.invoke(c, f, &e.info), nw::kInvalidHandle);
  EXPECT_EQ(n.close(c, &e.info), nw::kInvalidHandle);
  EXPECT_EQ(n.destroy(f, &e.info), nw::kOk);  // the function outlives its connection
  EXPECT_EQ(raw_trace(), "");
}

TEST_F(NwStandin, UnknownFunctionsFieldsAndHandles) {
  start(prd());
  nw::ConnectionHandle c = open_prd();
  Error e;
  EXPECT_EQ(n.describe(c, u"Z_NOT_THERE", &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kAbapException);
  EXPECT_EQ(e.info.group, nw::kAbapApplicationFailure);
  EXPECT_EQ(e.key(), "FU_NOT_FOUND");
  // The message of FL 046 as the library shows one whose text it lacks,
  // with the message's class, type, number and variable.
  EXPECT_EQ(e.message(), "ID:FL Type:E Number:046 Z_NOT_THERE");
  EXPECT_EQ(std::u16string(e.info.abap_msg_class), u"FL");
  EXPECT_EQ(std::u16string(e.info.abap_msg_type), u"E");
  EXPECT_EQ(std::u16string(e.info.abap_msg_number), u"046");
  EXPECT_EQ(std::u16string(e.info.abap_msg_v1), u"Z_NOT_THERE");

  nw::DataHandle f = function(c, "SXMI_XMB_WP_LIST_READ");  // the connection still serves
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* name;
    nw::Rc code;
    nw::Rc got;
  };
  nw::DataHandle t = nullptr;
  int number = 0;
  unsigned char bytes[4];
  const nw::Rc missing_chars = set(f, "NO_SUCH_FIELD", u"x");
  const nw::Rc missing_table = n.get_table(f, u"NO_SUCH_TABLE", &t, &e.info);
  const nw::Rc missing_structure = n.get_structure(f, u"NO_SUCH_STRUCTURE", &t, &e.info);
  const nw::Rc int_as_chars = set(f, "NUMBER_OF_ENTRIES", u"1");
  const nw::Rc letters_into_int = set(f, "NUMBER_OF_ENTRIES", u"one");
  const nw::Rc chars_as_int = n.get_int(f, u"EXTERNAL_USER_NAME", &number, &e.info);
  const nw::Rc too_long = set(f, "EXTERNAL_USER_NAME", u"MONITOR_OF_SEVENTEEN");
  const nw::Rc blanks_beyond = set(f, "EXTERNAL_USER_NAME", u"MONITOR                 ");
  const nw::Rc letters_as_int = n.get_int(f, u"EXTERNAL_USER_NAME", &number, &e.info);
  nw::Rc short_buffer = nw::kOk;
  get(f, "EXTERNAL_USER_NAME", 6, &short_buffer);
  nw::Rc buffer_for_value = nw::kOk;
  get(f, "EXTERNAL_USER_NAME", 7, &buffer_for_value);
  nw::Rc buffer_for_field = nw::kUnknownError;
  const std::u16string user = get(f, "EXTERNAL_USER_NAME", 16, &buffer_for_field);
  nw::Rc longer_buffer = nw::kUnknownError;
  const std::u16string filled = get(f, "EXTERNAL_USER_NAME", 20, &longer_buffer);
  const nw::Rc not_windows_1252 = set(f, "EXTERNAL_USER_NAME", u"\u4E2D");
  const nw::Rc bytes_short = n.get_bytes(table(f, "SRV_LIST_NUMBERS"), u"HOSTADR", bytes, 4,
                                         &e.info);  // an empty table has no current row
  const Case cases[] = {
      {"unknown field", nw::kInvalidParameter, missing_chars},
      {"unknown table", nw::kInvalidParameter, missing_table},
      {"unknown structure", nw::kInvalidParameter, missing_structure},
      {"integer field set as digits", nw::kOk, int_as_chars},
      {"integer field set as letters", nw::kConversionFailure, letters_into_int},
      {"blank character field read as an integer", nw::kOk, chars_as_int},
      {"letters read as an integer", nw::kConversionFailure, letters_as_int},
      {"value longer than its field", nw::kBufferTooSmall, too_long},
      {"blanks beyond the field", nw::kOk, blanks_beyond},
      {"buffer shorter than the value", nw::kBufferTooSmall, short_buffer},
      {"buffer as long as the value, shorter than the field", nw::kBufferTooSmall,
       buffer_for_value},
      {"buffer as long as the field", nw::kOk, buffer_for_field},
      {"buffer longer than the field", nw::kOk, longer_buffer},
      {"character outside Windows-1252", nw::kConversionFailure, not_windows_1252},
      {"field of an empty table", nw::kTableMoveEof, bytes_short},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.code) << k.name;
  // The field's characters and blanks after them; no NUL.
  EXPECT_EQ(user, u"MONITOR" + std::u16string(9, u' '));
  EXPECT_EQ(filled, u"MONITOR" + std::u16string(13, u' '));
  EXPECT_EQ(n.current_row(table(f, "SRV_LIST_NUMBERS"), &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kTableMoveEof);

  EXPECT_EQ(n.destroy(f, &e.info), nw::kOk);
  EXPECT_EQ(n.destroy(f, &e.info), nw::kInvalidHandle);
  EXPECT_EQ(set(f, "EXTERNAL_USER_NAME", u"x"), nw::kInvalidHandle);
  EXPECT_EQ(n.close(c, &e.info), nw::kOk);
  EXPECT_EQ(n.close(c, &e.info), nw::kInvalidHandle);
  EXPECT_EQ(n.describe(c, u"SXMI_LOGON", &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kInvalidHandle);
}

// ---- descriptions --------------------------------------------------------------------

TEST_F(NwStandin, ParametersAreDescribedAsTheFunctionModuleSeesThem) {
  start(renamed(prd(kOtherLayout), "PD1"));
  nw::ConnectionHandle c = open_prd();
  Error e;
  nw::FunctionDescHandle d = n.describe(c, u"SXMI_XMB_WP_LIST_READ", &e.info);
  ASSERT_NE(d, nullptr) << e.message();
  unsigned count = 0;
  ASSERT_EQ(n.parameter_count(d, &count, &e.info), nw::kOk);
  EXPECT_EQ(count, 5u);
  struct Case {
    const char* name;
    nw::Type type;
    nw::Direction direction;
    unsigned nuc_length;
    unsigned uc_length;
  };
  const Case cases[] = {
      {"EXTERNAL_USER_NAME", nw::kTypeChar, nw::kImport, 16, 32},
      {"INTERN_RFC_DEST", nw::kTypeChar, nw::kImport, 32, 64},
      {"NUMBER_OF_ENTRIES", nw::kTypeInt, nw::kExport, 4, 4},
      {"SRV_LIST_NUMBERS", nw::kTypeTable, nw::kTables, 6, 6},
      {"WP_LIST_NAMES", nw::kTypeTable, nw::kTables, 63, 63},
  };
  for (unsigned i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    nw::ParameterDesc by_index;
    std::memset(&by_index, 0x55, sizeof by_index);
    ASSERT_EQ(n.parameter_by_index(d, i, &by_index, &e.info), nw::kOk) << k.name;
    EXPECT_EQ(narrow(by_index.name), k.name);
    EXPECT_EQ(by_index.type, k.type) << k.name;
    EXPECT_EQ(by_index.direction, k.direction) << k.name;
    EXPECT_EQ(by_index.nuc_length, k.nuc_length) << k.name;
    EXPECT_EQ(by_index.uc_length, k.uc_length) << k.name;
    EXPECT_EQ(by_index.default_value[0], u'\0');
    EXPECT_EQ(by_index.optional, 0);
    EXPECT_EQ(by_index.type_desc != nullptr, k.type == nw::kTypeTable) << k.name;
    nw::ParameterDesc by_name;
    ASSERT_EQ(n.parameter_by_name(d, u16(k.name).c_str(), &by_name, &e.info), nw::kOk);
    EXPECT_EQ(std::memcmp(&by_name, &by_index, sizeof by_name), 0) << k.name;
  }
  nw::ParameterDesc none;
  EXPECT_EQ(n.parameter_by_name(d, u"SESSIONID", &none, &e.info), nw::kInvalidParameter);
  EXPECT_EQ(e.message(), "field 'SESSIONID' not found");  // SAP's words for a parameter too
  EXPECT_EQ(n.parameter_by_index(d, 5, &none, &e.info), nw::kInvalidParameter);
  EXPECT_EQ(n.parameter_count(nullptr, &count, &e.info), nw::kInvalidHandle);

  // The table parameter's description is the table's and its rows'.
  nw::ParameterDesc wp;
  ASSERT_EQ(n.parameter_by_name(d, u"WP_LIST_NAMES", &wp, &e.info), nw::kOk);
  nw::DataHandle f = n.create(d, &e.info);
  made_.push_back(f);
  EXPECT_EQ(n.describe_function(f, &e.info), d);
  nw::DataHandle t = table(f, "WP_LIST_NAMES");
  EXPECT_EQ(n.describe_type(t, &e.info), wp.type_desc);
  nw::DataHandle row = n.append_row(t, &e.info);
  EXPECT_EQ(n.describe_type(row, &e.info), wp.type_desc);
  EXPECT_EQ(n.describe_type(f, &e.info), nullptr);  // a function has no type description
  EXPECT_EQ(e.info.code, nw::kInvalidHandle);
  EXPECT_EQ(n.describe_function(t, &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kInvalidHandle);
}

TEST_F(NwStandin, FieldsAreDescribedInTheSystemsLayoutAndReadByIt) {
  start(renamed(prd(kOtherLayout), "PD2"));
  nw::ConnectionHandle c = open_prd();
  xmi_logon(c);
  nw::DataHandle f = function(c, "SXMI_XMB_WP_LIST_READ");
  ASSERT_NE(f, nullptr);
  Error e;
  ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
  nw::DataHandle t = table(f, "WP_LIST_NAMES");
  ASSERT_EQ(rows(t), 2u);
  nw::TypeDescHandle type = n.describe_type(t, &e.info);
  ASSERT_NE(type, nullptr) << e.message();
  unsigned count = 0;
  ASSERT_EQ(n.field_count(type, &count, &e.info), nw::kOk);
  EXPECT_EQ(count, 6u);
  struct Case {
    const char* name;
    nw::Type type;
    unsigned nuc_length, nuc_offset, uc_length, uc_offset;
  };
  // Where a character takes two bytes, an integer lies on a multiple of 4.
  const Case cases[] = {
      {"WP_BNAME", nw::kTypeChar, 12, 0, 24, 0},    {"WP_INDEX", nw::kTypeInt, 4, 12, 4, 24},
      {"WP_TYP", nw::kTypeChar, 3, 16, 6, 28},      {"WP_FLAG", nw::kTypeByte, 1, 19, 1, 34},
      {"WP_REPORT", nw::kTypeChar, 40, 20, 80, 36}, {"WP_MANDT", nw::kTypeChar, 3, 60, 6, 116},
  };
  for (unsigned i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    nw::FieldDesc by_index;
    std::memset(&by_index, 0x55, sizeof by_index);
    ASSERT_EQ(n.field_by_index(type, i, &by_index, &e.info), nw::kOk) << k.name;
    EXPECT_EQ(narrow(by_index.name), k.name);
    EXPECT_EQ(by_index.type, k.type) << k.name;
    EXPECT_EQ(by_index.nuc_length, k.nuc_length) << k.name;
    EXPECT_EQ(by_index.nuc_offset, k.nuc_offset) << k.name;
    EXPECT_EQ(by_index.uc_length, k.uc_length) << k.name;
    EXPECT_EQ(by_index.uc_offset, k.uc_offset) << k.name;
    EXPECT_EQ(by_index.decimals, 0u);
    EXPECT_EQ(by_index.type_desc, nullptr);
    EXPECT_EQ(by_index.extended_description, nullptr);
    nw::FieldDesc by_name;
    ASSERT_EQ(n.field_by_name(type, u16(k.name).c_str(), &by_name, &e.info), nw::kOk);
    EXPECT_EQ(std::memcmp(&by_name, &by_index, sizeof by_name), 0) << k.name;
  }
  nw::FieldDesc none;
  EXPECT_EQ(n.field_by_name(type, u"WP_TABLE", &none, &e.info), nw::kInvalidParameter);
  EXPECT_EQ(e.message(), "field 'WP_TABLE' not found");
  EXPECT_EQ(n.field_by_index(type, 6, &none, &e.info), nw::kInvalidParameter);
  EXPECT_EQ(n.field_count(nullptr, &count, &e.info), nw::kInvalidHandle);

  // The rows hold what the layout holds: WP_REPORT needs a buffer of 40, a
  // field the layout lacks is an invalid parameter, the integer reads.
  ASSERT_EQ(n.move_to(t, 0, &e.info), nw::kOk);
  nw::DataHandle row = n.current_row(t, &e.info);
  EXPECT_EQ(get(row, "WP_TYP", 3), u"DIA");
  EXPECT_EQ(get(row, "WP_BNAME", 12), u"SMITH       ");
  EXPECT_EQ(get(row, "WP_REPORT", 40), std::u16string(40, u' '));
  nw::Rc rc = nw::kOk;
  get(row, "WP_REPORT", 8, &rc);
  EXPECT_EQ(rc, nw::kBufferTooSmall);
  get(row, "WP_TABLE", 10, &rc);
  EXPECT_EQ(rc, nw::kInvalidParameter);
  int index = -1;
  EXPECT_EQ(n.get_int(row, u"WP_INDEX", &index, &e.info), nw::kOk);
  EXPECT_EQ(index, 0);
}

TEST_F(NwStandin, LookupsOfAMissingModuleOrWithoutAuthorizationFail) {
  start(renamed(prd(R"(,"metadata_refused":true)"), "PD3"));
  nw::ConnectionHandle c = open_prd();
  Error e;
  EXPECT_EQ(n.describe(c, u"SXMI_LOGON", &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kAbapRuntimeFailure);
  EXPECT_EQ(e.info.group, nw::kAbapRuntimeFailureGroup);
  EXPECT_EQ(e.key(), "RFC_NO_AUTHORITY");
  EXPECT_EQ(e.message(),
            "User MONITOR has no RFC authorization for function module RFC_METADATA_GET.");
  stop();

  start(renamed(prd(R"(,"functions":{"SXMI_LOGON":{"missing":true}})"), "PD4"));
  c = open_prd();
  EXPECT_EQ(n.describe(c, u"SXMI_LOGON", &e.info), nullptr);
  EXPECT_EQ(e.info.code, nw::kAbapException);
  EXPECT_EQ(e.key(), "FU_NOT_FOUND");
  EXPECT_EQ(e.message(), "ID:FL Type:E Number:046 SXMI_LOGON");
  EXPECT_NE(n.describe(c, u"SXMI_LOGOFF", &e.info), nullptr);  // the others are there
}

TEST_F(NwStandin, EachSystemHasTheDescriptionsOfItsOwn) {
  start(R"({"systems":[{"name":"PD5","host":"{HOST}","sysnr":"00"},
                       {"name":"PD6","host":"{HOST}","sysnr":"01")" +
        std::string(kOtherLayout) + "}]}");
  const auto open_at = [&](const char* sysnr) {
    Error e;
    nw::ConnectionHandle c = open({{"ashost", "{HOST}"}, {"sysnr", sysnr}, {"user", "U"}}, e);
    EXPECT_NE(c, nullptr) << e.message();
    return c;
  };
  nw::ConnectionHandle standard = open_at("00");
  nw::ConnectionHandle other = open_at("01");
  Error e;
  nw::FunctionDescHandle first = n.describe(standard, u"SXMI_XMB_WP_LIST_READ", &e.info);
  nw::FunctionDescHandle second = n.describe(other, u"SXMI_XMB_WP_LIST_READ", &e.info);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  nw::ParameterDesc p;
  ASSERT_EQ(n.parameter_by_name(first, u"WP_LIST_NAMES", &p, &e.info), nw::kOk);
  EXPECT_EQ(p.nuc_length, 173u);
  ASSERT_EQ(n.parameter_by_name(second, u"WP_LIST_NAMES", &p, &e.info), nw::kOk);
  EXPECT_EQ(p.nuc_length, 63u);
  EXPECT_EQ(n.describe(open_at("01"), u"SXMI_XMB_WP_LIST_READ", &e.info), second);
}

TEST_F(NwStandin, AnUnreachablePartnerIsReportedInSAPsBlockOfLines) {
  start(renamed(prd(R"(,"open":{"unreachable":true})"), "PD7"));
  Error e;
  EXPECT_EQ(open({{"ashost", "{HOST}"}, {"sysnr", "00"}, {"user", "MONITOR"}}, e), nullptr);
  EXPECT_EQ(e.info.code, nw::kCommunicationFailure);
  EXPECT_EQ(e.info.group, nw::kCommunicationFailureGroup);
  EXPECT_EQ(e.key(), "RFC_COMMUNICATION_FAILURE");
  // SAP's shape: a line end first, the lines, none after the last.
  const std::string message = e.message();
  EXPECT_EQ(message.substr(0, 54), "\nLOCATION    CPIC (TCP/IP) on local host with Unicode\n");
  EXPECT_NE(message.find("\nERROR       partner '" + host + ":3300' not reached\n"),
            std::string::npos)
      << message;
  EXPECT_EQ(message.substr(message.size() - 14), "\nCOUNTER     1");
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 14);
}

// A message of several lines the partner answers a call with comes in SAP's
// shape too: a value too long for a line of 72 characters goes on at column
// 13 of the next.
TEST_F(NwStandin, APartnersBlockInACallsMessageIsWrappedAsSapWrapsIt) {
  start(prd(R"(,"functions":{"SXMI_VERSIONS_GET":{"rc":1,"reason":
    "LOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with Unicode\nERROR       connection to partner 'sapprd-ci.east.example.com:3300' broken\nCOUNTER     1\n"}})"));
  nw::ConnectionHandle c = open_prd();
  nw::DataHandle f = function(c, "SXMI_VERSIONS_GET");
  ASSERT_NE(f, nullptr);
  Error e;
  EXPECT_EQ(n.invoke(c, f, &e.info), nw::kUnknownError);
  EXPECT_EQ(e.message(),
            "\nLOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with\n"
            "            Unicode\n"
            "ERROR       connection to partner 'sapprd-ci.east.example.com:3300'\n"
            "            broken\n"
            "COUNTER     1");
  n.destroy(f, &e.info);
}

// An 8-bit character crosses as its UTF-16 code unit both ways: e-acute
// (0xE9 on the wire) and the euro sign (0x80 on the wire, U+20AC).
TEST_F(NwStandin, WindowsCharactersRoundTripAsUtf16) {
  start(prd("", R"([{"interface":"XMB","version":"0.1"},
                     {"interface":"XAL","version":"\u00e9\u0080"}])"));
  nw::ConnectionHandle c = open_prd();
  xmi_logon(c, u"Caf\u00e9 \u20AC");
  const std::vector<std::string> lines = wait_log(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(R"("EXTCOMPANY":"Caf\u00e9 \u0080          ")"), std::string::npos)
      << lines[1];

  nw::DataHandle f = function(c, "SXMI_VERSIONS_GET");
  ASSERT_EQ(set(f, "INTERFACE", u"XAL"), nw::kOk);
  Error e;
  ASSERT_EQ(n.invoke(c, f, &e.info), nw::kOk) << e.message();
  nw::DataHandle t = table(f, "VERSIONS");
  ASSERT_EQ(rows(t), 1u);
  EXPECT_EQ(get(t, "VERSION", 10), u"\u00e9\u20AC        ");
}

}  // namespace

}  // namespace standin
