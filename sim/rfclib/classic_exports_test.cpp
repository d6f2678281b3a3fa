// The classic stand-in (librfccm.so) loaded as the sensor loads it, against
// a real sapsim: an open, a call with its seven-field table entries and its
// answer, the error callback, and the failed RfcOpenEx with its 552-byte
// error record, all through the exported names.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/rfclib/classic_abi.h"
#include "sim/rfclib/sim_process.h"

namespace standin {

namespace {

struct Classic {
  decltype(&::RfcEnvironment) environment = nullptr;
  decltype(&::RfcOpen) open = nullptr;
  decltype(&::RfcOpenEx) open_ex = nullptr;
  decltype(&::RfcInstallStructure) install = nullptr;
  decltype(&::RfcCall) call = nullptr;
  decltype(&::RfcReceive) receive = nullptr;
  decltype(&::RfcLastError) last_error = nullptr;
  decltype(&::RfcClose) close = nullptr;
  decltype(&::ItCreate) create = nullptr;
  decltype(&::ItFill) fill = nullptr;
  decltype(&::ItGetLine) line = nullptr;
  decltype(&::ItDelete) remove = nullptr;
};

template <typename F>
void resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) ADD_FAILURE() << name << " not exported";
}

const Classic& classic_library() {
  static const Classic classic = [] {
    Classic c;
    void* library = dlopen(CLASSIC_STANDIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      ADD_FAILURE() << dlerror();
      return c;
    }
    resolve(library, "RfcEnvironment", c.environment);
    resolve(library, "RfcOpen", c.open);
    resolve(library, "RfcOpenEx", c.open_ex);
    resolve(library, "RfcInstallStructure", c.install);
    resolve(library, "RfcCall", c.call);
    resolve(library, "RfcReceive", c.receive);
    resolve(library, "RfcLastError", c.last_error);
    resolve(library, "RfcClose", c.close);
    resolve(library, "ItCreate", c.create);
    resolve(library, "ItFill", c.fill);
    resolve(library, "ItGetLine", c.line);
    resolve(library, "ItDelete", c.remove);
    return c;
  }();
  return classic;
}

std::vector<std::string>& handler_calls() {
  static std::vector<std::string> calls;
  return calls;
}

void CLASSIC_CALL record_handler(char* operation) {
  handler_calls().emplace_back(operation == nullptr ? "" : operation);
}

class ClassicStandin : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    handler_calls().clear();
    classic::Environment none{nullptr, nullptr};
    c.environment(&none);
  }
  void TearDown() override {
    c.close(0);
    SimTest::TearDown();
  }

  classic::Handle open_prd(int sysnr = 0) {
    std::string h = host;
    classic::ServerDetails server{h.data(), sysnr, nullptr, nullptr};
    char destination[] = "PRD", client[] = "100", user[] = "MONITOR", password[] = "Secret1",
         language[] = "E";
    classic::Options options{destination, 0, &server, client, user, password, language, 0};
    return c.open(&options);
  }

  std::string last_message() {
    classic::ErrorInfo e;
    std::memset(&e, 0x7f, sizeof e);
    EXPECT_EQ(c.last_error(&e), 0);
    return std::string(e.message, strnlen(e.message, sizeof e.message));
  }

  const Classic& c = classic_library();
};

TEST_F(ClassicStandin, OpenCallReceiveAndTheRowsThroughTheExportedNames) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "versions":[{"interface":"XMB","version":"0.1"},{"interface":"XAL","version":"1.0"}]}]})");
  const classic::Handle h = open_prd();
  ASSERT_NE(h, 0u) << last_message();

  char field_interface[] = "INTERFACE", field_version[] = "VERSION";
  classic::TypeElement elements[] = {{field_interface, 0, 3, 0, 0}, {field_version, 0, 10, 0, 0}};
  classic::TypeHandle type = 0;
  ASSERT_EQ(c.install("SXMIVERS", elements, 2, &type), 0);
  EXPECT_NE(type, 0u);
  char table_name[] = "VERSIONS";
  classic::TableHandle versions = c.create(table_name, 13, 0, 0);
  ASSERT_NE(versions, nullptr);

  char interface[3] = {'*', ' ', ' '};
  classic::Parameter exporting[] = {{"INTERFACE", 9, 0, 3, interface}, {nullptr, 0, 0, 0, nullptr}};
  classic::Parameter importing[] = {{nullptr, 0, 0, 0, nullptr}};
  classic::Table tables[] = {{"VERSIONS", 8, type, 13, versions, 0, 0},
                             {nullptr, 0, 0, 0, nullptr, 0, 0}};
  ASSERT_EQ(c.call(h, "SXMI_VERSIONS_GET", exporting, tables), 0) << last_message();
  char* exception = nullptr;
  ASSERT_EQ(c.receive(h, importing, tables, &exception), 0) << last_message();
  ASSERT_EQ(c.fill(versions), 2u);
  EXPECT_EQ(std::string(static_cast<const char*>(c.line(versions, 1)), 13), "XMB0.1       ");
  EXPECT_EQ(std::string(static_cast<const char*>(c.line(versions, 2)), 13), "XAL1.0       ");
  EXPECT_EQ(c.line(versions, 3), nullptr);
  EXPECT_EQ(c.remove(versions), 0);

  // An answer's exception name comes back through the exported RfcReceive.
  char session[24];
  classic::Parameter no_values[] = {{nullptr, 0, 0, 0, nullptr}};
  classic::Parameter session_id[] = {{"SESSIONID", 9, 0, 24, session}, {nullptr, 0, 0, 0, nullptr}};
  classic::Table no_tables[] = {{nullptr, 0, 0, 0, nullptr, 0, 0}};
  ASSERT_EQ(c.call(h, "SXMI_LOGOFF", no_values, no_tables), 0);
  ASSERT_EQ(c.receive(h, session_id, no_tables, &exception), 2);
  ASSERT_NE(exception, nullptr);
  EXPECT_STREQ(exception, "NOT_LOGGED_ON");
  EXPECT_EQ(last_message(), "SXMI_LOGOFF: exception NOT_LOGGED_ON");
  EXPECT_NE(without_times(raw_trace()).find("**** ERROR RfcReceive {TIME}\n"), std::string::npos);
}

// Null texts in the option records are empty ones; a structure with
// elements to install needs them.
TEST_F(ClassicStandin, NullTextsAreEmptyAndAStructureNeedsItsElements) {
  start(R"({"systems":[{"name":"OPEN","host":"{HOST}","sysnr":"00"}]})");
  std::string h = host;
  classic::ServerDetails server{h.data(), 0, nullptr, nullptr};
  classic::Options options{
      nullptr, classic::kModeServer, &server, nullptr, nullptr, nullptr, nullptr, 0};
  EXPECT_NE(c.open(&options), 0u) << last_message();
  EXPECT_EQ(c.open(nullptr), 0u);
  EXPECT_EQ(last_message(), "no partner host name given");
  options.details = nullptr;
  EXPECT_EQ(c.open(&options), 0u);
  classic::ErrorInfo e;
  std::memset(&e, 0x7f, sizeof e);
  ASSERT_EQ(c.last_error(&e), 0);
  EXPECT_STREQ(e.key, "RFC_ERROR_COMMUNICATION");
  EXPECT_STREQ(e.status, "");
  EXPECT_STREQ(e.message, "no partner host name given");
  EXPECT_STREQ(e.internal_status, "");
  const std::vector<std::string> lines = wait_log(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(
      lines[0],
      R"({"event":"open","system":"OPEN","via":"RfcOpen","client":"","user":"","language":"","password_length":0,"logon":"ok"})");

  classic::TypeHandle type = 0;
  EXPECT_NE(c.install("NO_ELEMENTS", nullptr, 1, &type), 0);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(c.install("NO_ELEMENTS", nullptr, 0, &type), 0);
  EXPECT_NE(type, 0u);
}

// The environment's handler is called with the failing operation (on i686
// Windows as __stdcall; the Wine run of the sensor covers that).
TEST_F(ClassicStandin, TheErrorHandlerHearsOfABrokenConnection) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "functions":{"SXMI_LOGOFF":{"drop":true}}}]})");
  classic::Environment environment{record_handler, nullptr};
  c.environment(&environment);
  const classic::Handle h = open_prd();
  ASSERT_NE(h, 0u) << last_message();
  classic::Parameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  classic::Table no_tables[] = {{nullptr, 0, 0, 0, nullptr, 0, 0}};
  ASSERT_EQ(c.call(h, "SXMI_LOGOFF", none, no_tables), 0);
  char* exception = nullptr;
  EXPECT_EQ(c.receive(h, none, no_tables, &exception), 1);
  EXPECT_EQ(handler_calls(), std::vector<std::string>{"RfcReceive"});
}

TEST_F(ClassicStandin, AFailedOpenExFillsTheExtendedRecord) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"Secret1"}]}]})");
  write_text("saprfc.ini", "DEST=PRD\nTYPE=A\nASHOST=" + host + "\nSYSNR=00\n");
  struct Case {
    const char* name;
    std::string connect_string;
    int group;
    std::string key;
    std::string message;
  };
  const Case cases[] = {
      {"unknown destination", "CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=E DEST=QAS",
       classic::kGroupCommunicationFailure, "RFC_ERROR_COMMUNICATION",
       "destination QAS not found in SapRfc.ini"},
      {"refused logon", "CLIENT=100 USER=MONITOR PASSWD=wrong LANG=E DEST=PRD",
       classic::kGroupLogonFailure, "RFC_ERROR_LOGON_FAILURE",
       "Name or password is incorrect (repeat logon)"},
  };
  for (const Case& k : cases) {
    classic::ErrorInfoEx e;
    std::memset(&e, 0x7f, sizeof e);
    std::string cs = k.connect_string;
    EXPECT_EQ(c.open_ex(cs.data(), &e), 0u) << k.name;
    EXPECT_EQ(e.group, k.group) << k.name;
    EXPECT_EQ(std::string(e.key, strnlen(e.key, sizeof e.key)), k.key) << k.name;
    EXPECT_EQ(std::string(e.message, strnlen(e.message, sizeof e.message)), k.message) << k.name;
  }
  std::string ok = "CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=E DEST=PRD";
  classic::ErrorInfoEx untouched;
  std::memset(&untouched, 0x7f, sizeof untouched);
  EXPECT_NE(c.open_ex(ok.data(), &untouched), 0u) << last_message();
  EXPECT_EQ(untouched.group, 0x7f7f7f7f);
}

// Under logon_at_first_call the open of a refused logon succeeds; the first
// call fails with the logon's reason in the record and the trace, and the
// system ends the connection.
TEST_F(ClassicStandin, ALogonAtTheFirstCallFailsThatCall) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00","logon_at_first_call":true,
    "accounts":[{"client":"100","user":"MONITOR","password":"other"}]}]})");
  classic::Environment environment{record_handler, nullptr};
  c.environment(&environment);
  const classic::Handle h = open_prd();
  ASSERT_NE(h, 0u) << last_message();
  EXPECT_EQ(trace(), "");
  classic::Parameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  classic::Table no_tables[] = {{nullptr, 0, 0, 0, nullptr, 0, 0}};
  EXPECT_EQ(c.call(h, "SXMI_VERSIONS_GET", none, no_tables), 1);
  EXPECT_EQ(last_message(), "Name or password is incorrect (repeat logon)");
  EXPECT_EQ(
      trace(),
      "**** ERROR RfcCall {TIME}\nERROR       Name or password is incorrect (repeat logon)\n");
  EXPECT_TRUE(handler_calls().empty());
  // The system has closed the connection: the next call finds it broken.
  EXPECT_EQ(c.call(h, "SXMI_VERSIONS_GET", none, no_tables), 1);
  EXPECT_EQ(last_message(), "connection to partner broken");
  EXPECT_EQ(handler_calls(), std::vector<std::string>{"RfcCall"});
}

// Where SAP documents the check at the first call: RfcOpen, and RfcOpenEx
// with LCHECK=0 in its connect string. RfcOpenEx checks the logon at the
// open by default (LCHECK=1), whatever the system asks; so does it without
// the system's switch whatever LCHECK says.
TEST_F(ClassicStandin, TheLogonIsCheckedAtTheFirstCallWhereSapDocumentsIt) {
  struct Case {
    const char* name;
    bool switched;             // the system's logon_at_first_call
    const char* lcheck;        // RfcOpenEx with this connect-string word; null: RfcOpen
    bool checked_at_the_open;  // else at the first call
  };
  const Case cases[] = {
      {"RfcOpen", true, nullptr, false},
      {"RfcOpenEx by default", true, "", true},
      {"RfcOpenEx with LCHECK=1", true, " LCHECK=1", true},
      {"RfcOpenEx with LCHECK=0", true, " LCHECK=0", false},
      {"RfcOpen, no switch", false, nullptr, true},
      {"RfcOpenEx with LCHECK=0, no switch", false, " LCHECK=0", true},
  };
  const std::string reason = "Name or password is incorrect (repeat logon)";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    write_text("sapsim.log", "");
    start(std::string(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",)") +
          (k.switched ? R"("logon_at_first_call":true,)" : "") +
          R"("accounts":[{"client":"100","user":"MONITOR","password":"other"}]}]})");
    write_text("saprfc.ini", "DEST=PRD\nTYPE=A\nASHOST=" + host + "\nSYSNR=00\n");
    write_text("Dev_Rfc.Trc", "");
    const char* operation = k.lcheck == nullptr ? "RfcOpen" : "RfcOpenEx";
    classic::Handle h = 0;
    if (k.lcheck == nullptr) {
      h = open_prd();
    } else {
      std::string cs =
          std::string("CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=E DEST=PRD") + k.lcheck;
      classic::ErrorInfoEx e{};
      h = c.open_ex(cs.data(), &e);
      if (k.checked_at_the_open) {
        EXPECT_EQ(e.group, classic::kGroupLogonFailure);
        EXPECT_EQ(std::string(e.message, strnlen(e.message, sizeof e.message)), reason);
      }
    }
    if (k.checked_at_the_open) {
      EXPECT_EQ(h, 0u);
      EXPECT_EQ(last_message(), reason);
      EXPECT_EQ(trace(),
                std::string("**** ERROR ") + operation + " {TIME}\nERROR       " + reason + "\n");
      const std::vector<std::string> lines = wait_log(2);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_NE(lines[0].find(std::string(R"("via":")") + operation + R"(")"), std::string::npos)
          << lines[0];
      EXPECT_NE(lines[0].find(R"("logon":"rejected")"), std::string::npos) << lines[0];
      EXPECT_EQ(lines[1], R"({"event":"disconnect","system":"PRD"})");
    } else {
      ASSERT_NE(h, 0u) << last_message();
      EXPECT_EQ(trace(), "");
      classic::Parameter none[] = {{nullptr, 0, 0, 0, nullptr}};
      classic::Table no_tables[] = {{nullptr, 0, 0, 0, nullptr, 0, 0}};
      EXPECT_EQ(c.call(h, "SXMI_VERSIONS_GET", none, no_tables), 1);
      EXPECT_EQ(last_message(), reason);
      EXPECT_EQ(trace(), "**** ERROR RfcCall {TIME}\nERROR       " + reason + "\n");
      const std::vector<std::string> lines = wait_log(3);
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_NE(lines[0].find(R"("logon":"rejected")"), std::string::npos) << lines[0];
      EXPECT_NE(lines[1].find(R"("rc":1)"), std::string::npos) << lines[1];
      c.close(h);
    }
    stop();
  }
}

// RfcOpenEx reads the file RFC_INI names, else saprfc.ini in the working
// directory; a value in double quotes keeps its blanks.
TEST_F(ClassicStandin, RfcOpenExReadsTheFileRfcIniNames) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00",
    "accounts":[{"client":"100","user":"MONITOR","password":"two words"}]}]})");
  const std::string entry = "TYPE=A\nASHOST=" + host + "\nSYSNR=00\n";
  write_text("saprfc.ini", "DEST=PRD\n" + entry);
  write_text("other.ini", "DEST=OTH\n" + entry);
  write_text("SapRfc.ini", "DEST=MIX\n" + entry);
  char directory[4096];
  ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
  struct Case {
    const char* rfc_ini;  // null: unset
    const char* destination;
    bool opens;
  };
  const std::string full = std::string(directory) + "/SapRfc.ini";
  const Case cases[] = {
      {nullptr, "PRD", true},      {nullptr, "OTH", false},       {"", "PRD", true},
      {"other.ini", "OTH", true},  {"other.ini", "PRD", false},   {nullptr, "MIX", false},
      {full.c_str(), "MIX", true}, {"missing.ini", "PRD", false},
  };
  for (const Case& k : cases) {
    if (k.rfc_ini == nullptr) {
      unsetenv("RFC_INI");
    } else {
      setenv("RFC_INI", k.rfc_ini, 1);
    }
    std::string cs =
        std::string("CLIENT=100 USER=MONITOR PASSWD=\"two words\" LANG=E DEST=") + k.destination;
    classic::ErrorInfoEx e{};
    const classic::Handle h = c.open_ex(cs.data(), &e);
    const std::string where = std::string(k.rfc_ini ? k.rfc_ini : "(unset)") + " " + k.destination;
    EXPECT_EQ(h != 0, k.opens) << where << ": " << e.message;
    if (!k.opens) {
      EXPECT_EQ(std::string(e.message),
                std::string("destination ") + k.destination + " not found in SapRfc.ini")
          << where;
    }
    if (h != 0) c.close(h);
  }
  unsetenv("RFC_INI");
}

// With RFCSIM_REREAD set, the first call reads the open's records and the
// environment record again; one that changed since ends the process.
TEST_F(ClassicStandin, RereadingModeCatchesRecordsThatChanged) {
  start(R"({"systems":[{"name":"PRD","host":"{HOST}","sysnr":"00"}]})");
  setenv("RFCSIM_REREAD", "1", 1);
  classic::Parameter none[] = {{nullptr, 0, 0, 0, nullptr}};
  classic::Table no_tables[] = {{nullptr, 0, 0, 0, nullptr, 0, 0}};
  std::string h = host;
  classic::ServerDetails server{h.data(), 0, nullptr, nullptr};
  char destination[] = "PRD", client[] = "100", user[] = "MONITOR", password[] = "Secret1",
       language[] = "E";
  classic::Options options{destination, 0, &server, client, user, password, language, 0};
  classic::Environment environment{record_handler, nullptr};
  c.environment(&environment);

  // Unchanged records: the calls go on as ever.
  const classic::Handle kept = c.open(&options);
  ASSERT_NE(kept, 0u) << last_message();
  EXPECT_EQ(c.call(kept, "SXMI_LOGOFF", none, no_tables), 0);
  EXPECT_EQ(c.call(kept, "SXMI_LOGOFF", none, no_tables), 0);

  const classic::Handle changed = c.open(&options);
  ASSERT_NE(changed, 0u) << last_message();
  password[0] = 'X';
  EXPECT_DEATH(c.call(changed, "SXMI_LOGOFF", none, no_tables),
               "an open's option records changed after the call that was given it");
  password[0] = 'S';

  std::string cs = "CLIENT=100 USER=MONITOR PASSWD=Secret1 LANG=E DEST=PRD";
  write_text("saprfc.ini", "DEST=PRD\nTYPE=A\nASHOST=" + host + "\nSYSNR=00\n");
  const classic::Handle by_destination = c.open_ex(cs.data(), nullptr);
  ASSERT_NE(by_destination, 0u) << last_message();
  cs[7] = '2';
  EXPECT_DEATH(c.call(by_destination, "SXMI_LOGOFF", none, no_tables),
               "a connect string changed after the call that was given it");

  const classic::Handle third = c.open(&options);
  ASSERT_NE(third, 0u) << last_message();
  environment.error_handler = nullptr;
  EXPECT_DEATH(c.call(third, "SXMI_LOGOFF", none, no_tables),
               "the environment record changed after the call that was given it");
  unsetenv("RFCSIM_REREAD");
}

}  // namespace

}  // namespace standin
