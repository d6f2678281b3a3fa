#include "sim/sapsim/scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace sapsim {

namespace {

// A system with the given extra members (text after the endpoint).
std::string system_with(const std::string& extra) {
  return R"({"systems":[{"name":"PRD","host":"127.0.0.1","sysnr":"00")" + extra + "}]}";
}

TEST(Scenario, ReadsAFullSystem) {
  const std::string text = R"({"systems":[{
      "name": "PRD", "host": "127.0.0.1", "sysnr": "07",
      "accounts": [{"client": "100", "user": "MONITOR", "password": "Secret1"}],
      "versions": [{"interface": "XMB", "version": "0.1"}, {"interface": "XAL", "version": "1.0"}],
      "work_processes": [
        {"WP_TYP": "DIA", "WP_MANDT": "100", "WP_BNAME": "SMITH", "count": 2},
        {"WP_TYP": "BTCX", "WP_WAITTIM": "123456789"}, {"WP_NO": "\u00e9", "count": 0}],
      "open": {"delay_ms": 5, "dribble_ms": 7, "reject": true, "trace_lines": ["a", "b"]},
      "logon_at_first_call": true,
      "functions": {
        "SXMI_LOGON": {"rc": 2, "exception": "VERSION_NOT_SUPPORTED", "at": "call"},
        "SXMI_VERSIONS_GET": {"rows": [{"interface": "XMB", "version": "1.10"}], "trace": false},
        "SXMI_LOGOFF": {"drop": true, "delay_ms": 10, "reason": "gone"}
      },
      "library_faults": ["ItCreate VERSIONS", "RfcInstallStructure", "RfcInstallStructure WPLISTNMS"]
    }, {"name": "QAS", "host": "::1", "port": 4000}]})";
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse_scenario(text, s, error)) << error;
  ASSERT_EQ(s.systems.size(), 2u);
  const SystemScenario& prd = s.systems[0];
  EXPECT_EQ(prd.port, 3307u);
  ASSERT_TRUE(prd.accounts);
  EXPECT_EQ((*prd.accounts)[0].password, "Secret1");
  EXPECT_EQ(prd.versions.size(), 2u);
  ASSERT_EQ(prd.work_processes.size(), 3u);
  const std::string& dia = prd.work_processes[0];
  EXPECT_EQ(dia.size(), kWpRowLength);
  EXPECT_EQ(dia.substr(0, 5), "  DIA");
  EXPECT_EQ(dia.substr(47, 15), "100SMITH       ");
  EXPECT_EQ(prd.work_processes[1], dia);
  EXPECT_EQ(prd.work_processes[2], "  BTC" + std::string(160, ' ') + "12345678");
  EXPECT_TRUE(prd.open.reject);
  EXPECT_EQ(prd.open.delay_ms, 5);
  EXPECT_EQ(prd.open.dribble_ms, 7);
  ASSERT_TRUE(prd.open.trace_lines);
  EXPECT_EQ(prd.open.trace_lines->size(), 2u);
  const FunctionDirective& logon = prd.functions.at("SXMI_LOGON");
  EXPECT_EQ(logon.rc, 2);
  EXPECT_TRUE(logon.at_call);
  EXPECT_EQ(*logon.exception, "VERSION_NOT_SUPPORTED");
  EXPECT_FALSE(prd.functions.at("SXMI_VERSIONS_GET").trace);
  EXPECT_EQ((*prd.functions.at("SXMI_VERSIONS_GET").rows)[0].version, "1.10");
  EXPECT_TRUE(prd.functions.at("SXMI_LOGOFF").drop);
  EXPECT_EQ(prd.library_faults.size(), 3u);
  EXPECT_TRUE(prd.logon_at_first_call);
  EXPECT_EQ(s.systems[1].port, 4000u);
  EXPECT_FALSE(s.systems[1].logon_at_first_call);
  EXPECT_FALSE(s.systems[1].accounts);
  ASSERT_EQ(s.systems[1].versions.size(), 1u);  // the default row
  EXPECT_EQ(s.systems[1].versions[0].interface, "XMB");
  EXPECT_EQ(s.systems[1].versions[0].version, "0.1");
}

TEST(Scenario, TextsAreEightBitBytes) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse_scenario(
      system_with(
          R"(,"accounts":[{"client":"100","user":"M\u00fcLLER","password":"\u00ff\u0001"}])"),
      s, error))
      << error;
  EXPECT_EQ((*s.systems[0].accounts)[0].user, "M\xfcLLER");
  EXPECT_EQ((*s.systems[0].accounts)[0].password, "\xff\x01");
}

TEST(Scenario, RejectsWhatBreaksARule) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "{\"systems\": ["},
      {"not an object", "[]"},
      {"no systems", "{}"},
      {"systems not a list", R"({"systems":{}})"},
      {"unknown top-level key", R"({"systems":[],"x":1})"},
      {"key twice", R"({"systems":[{"name":"A","name":"B","host":"127.0.0.1","sysnr":"00"}]})"},
      {"no name", R"({"systems":[{"host":"127.0.0.1","sysnr":"00"}]})"},
      {"empty name", R"({"systems":[{"name":"","host":"127.0.0.1","sysnr":"00"}]})"},
      {"name not a string", R"({"systems":[{"name":1,"host":"127.0.0.1","sysnr":"00"}]})"},
      {"no host", R"({"systems":[{"name":"A","sysnr":"00"}]})"},
      {"host not loopback", R"({"systems":[{"name":"A","host":"192.168.1.1","sysnr":"00"}]})"},
      {"host a name", R"({"systems":[{"name":"A","host":"localhost","sysnr":"00"}]})"},
      {"logon_at_first_call not a boolean",
       R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"00","logon_at_first_call":1}]})"},
      {"sysnr and port",
       R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"00","port":3300}]})"},
      {"neither sysnr nor port", R"({"systems":[{"name":"A","host":"127.0.0.1"}]})"},
      {"sysnr three digits", R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"000"}]})"},
      {"sysnr a number", R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":0}]})"},
      {"sysnr letters", R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"a1"}]})"},
      {"port 0", R"({"systems":[{"name":"A","host":"127.0.0.1","port":0}]})"},
      {"port too large", R"({"systems":[{"name":"A","host":"127.0.0.1","port":65536}]})"},
      {"port a string", R"({"systems":[{"name":"A","host":"127.0.0.1","port":"3300"}]})"},
      {"port a fraction", R"({"systems":[{"name":"A","host":"127.0.0.1","port":3300.5}]})"},
      {"name twice",
       R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"00"},{"name":"A","host":"127.0.0.2","sysnr":"00"}]})"},
      {"endpoint twice",
       R"({"systems":[{"name":"A","host":"127.0.0.1","sysnr":"01"},{"name":"B","host":"127.0.0.1","port":3301}]})"},
      {"unknown system key", system_with(R"(,"hostname":"x")")},
      {"character above U+00FF",
       system_with(R"(,"accounts":[{"client":"100","user":"\u0100","password":"x"}])")},
      {"accounts not a list", system_with(R"(,"accounts":{})")},
      {"account without password", system_with(R"(,"accounts":[{"client":"100","user":"U"}])")},
      {"account with another key",
       system_with(R"(,"accounts":[{"client":"100","user":"U","password":"p","lang":"E"}])")},
      {"version without interface", system_with(R"(,"versions":[{"version":"0.1"}])")},
      {"version a number", system_with(R"(,"versions":[{"interface":"XMB","version":0.1}])")},
      {"unknown work-process field", system_with(R"(,"work_processes":[{"WP_TYPE":"DIA"}])")},
      {"work-process value a number", system_with(R"(,"work_processes":[{"WP_NO":1}])")},
      {"negative count", system_with(R"(,"work_processes":[{"WP_TYP":"DIA","count":-1}])")},
      {"count a string", system_with(R"(,"work_processes":[{"WP_TYP":"DIA","count":"2"}])")},
      {"open not an object", system_with(R"(,"open":true)")},
      {"unknown open key", system_with(R"(,"open":{"rc":1})")},
      {"open drop not a boolean", system_with(R"(,"open":{"drop":1})")},
      {"open negative delay", system_with(R"(,"open":{"delay_ms":-5})")},
      {"open dribble not a number", system_with(R"(,"open":{"dribble_ms":"40"})")},
      {"open dribble not whole", system_with(R"(,"open":{"dribble_ms":2.5})")},
      {"open negative dribble", system_with(R"(,"open":{"dribble_ms":-1})")},
      {"open dribble above a day", system_with(R"(,"open":{"dribble_ms":86400001})")},
      {"open reason and trace_lines",
       system_with(R"(,"open":{"reject":true,"reason":"r","trace_lines":[]})")},
      {"open trace_lines not texts", system_with(R"(,"open":{"reject":true,"trace_lines":[1]})")},
      {"functions not an object", system_with(R"(,"functions":[])")},
      {"directive not an object", system_with(R"(,"functions":{"SXMI_LOGON":1})")},
      {"unknown directive key", system_with(R"(,"functions":{"SXMI_LOGON":{"code":1}})")},
      {"at neither call nor receive",
       system_with(R"(,"functions":{"SXMI_LOGON":{"rc":1,"at":"open"}})")},
      {"rc a string", system_with(R"(,"functions":{"SXMI_LOGON":{"rc":"1"}})")},
      {"rc beyond 32 bits", system_with(R"(,"functions":{"SXMI_LOGON":{"rc":4294967296}})")},
      {"exception with rc 1",
       system_with(R"(,"functions":{"SXMI_LOGON":{"rc":1,"exception":"X"}})")},
      {"exception without rc", system_with(R"(,"functions":{"SXMI_LOGON":{"exception":"X"}})")},
      {"reason and trace_lines",
       system_with(R"(,"functions":{"SXMI_LOGON":{"rc":1,"reason":"r","trace_lines":["x"]}})")},
      {"trace not a boolean", system_with(R"(,"functions":{"SXMI_LOGON":{"trace":"no"}})")},
      {"garbage not a boolean", system_with(R"(,"functions":{"SXMI_LOGON":{"garbage":"xx"}})")},
      {"rows for another module", system_with(R"(,"functions":{"SXMI_LOGON":{"rows":[]}})")},
      {"rows not version rows",
       system_with(R"(,"functions":{"SXMI_VERSIONS_GET":{"rows":[{"interface":"XMB"}]}})")},
      {"library_faults not a list", system_with(R"(,"library_faults":"ItCreate VERSIONS")")},
      {"unknown library fault", system_with(R"(,"library_faults":["RfcOpen"])")},
      {"library fault without table", system_with(R"(,"library_faults":["ItCreate"])")},
      {"library fault with two words", system_with(R"(,"library_faults":["ItCreate A B"])")},
      {"library fault in lower case", system_with(R"(,"library_faults":["itcreate VERSIONS"])")},
  };
  for (const Case& c : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(parse_scenario(c.text, s, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

TEST(Scenario, ErrorsNameThePlaceButNoSecret) {
  Scenario s;
  std::string error;
  ASSERT_FALSE(parse_scenario(
      system_with(R"(,"accounts":[{"client":"100","user":"U","password":"TopSecret","x":1}])"), s,
      error));
  EXPECT_EQ(error, "systems[0].accounts[0]: unknown key \"x\"");
  EXPECT_EQ(error.find("TopSecret"), std::string::npos);
}

TEST(Scenario, AnEmptyListOfSystemsIsAllowed) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(parse_scenario(R"({"systems":[]})", s, error)) << error;
  EXPECT_TRUE(s.systems.empty());
}

TEST(Scenario, TheBundledExampleIsValid) {
  std::ifstream in(EXAMPLES_DIR "/scenario.json", std::ios::binary);
  ASSERT_TRUE(in) << EXAMPLES_DIR;
  std::stringstream text;
  text << in.rdbuf();
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse_scenario(text.str(), s, error)) << error;
  ASSERT_EQ(s.systems.size(), 2u);
  EXPECT_EQ(s.systems[0].work_processes.size(), 16u);
  EXPECT_EQ(s.systems[1].port, 3301u);
}

// The switches of how a system answers the NetWeaver library: rows of
// another layout, a module it lacks, a refused metadata lookup, a partner
// that cannot be reached.
TEST(Scenario, ReadsLayoutsAndWhatTheSystemLacksOrRefuses) {
  const std::string text = system_with(R"(,
      "metadata_refused": true,
      "open": {"unreachable": true, "delay_ms": 5},
      "functions": {
        "SXMI_LOGOFF": {"missing": true},
        "SXMI_XMB_WP_LIST_READ": {"layouts": {"WP_LIST_NAMES": [
          {"name": "WP_TYP", "type": "CHAR", "length": 3},
          {"name": "WP_INDEX", "type": "INT4"},
          {"name": "WP_FLAGS", "type": "RAW", "length": 2},
          {"name": "WP_REPORT", "type": "CHAR", "length": 40}]}}},
      "work_processes": [{"WP_TYP": "DIA", "WP_INDEX": -7, "WP_BNAME": "SMITH", "count": 2}])");
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse_scenario(text, s, error)) << error;
  const SystemScenario& prd = s.systems[0];
  EXPECT_TRUE(prd.metadata_refused);
  EXPECT_TRUE(prd.open.unreachable);
  EXPECT_EQ(prd.open.delay_ms, 5);
  EXPECT_TRUE(prd.functions.at("SXMI_LOGOFF").missing);
  const std::vector<LayoutField>& wp =
      prd.functions.at("SXMI_XMB_WP_LIST_READ").layouts.at("WP_LIST_NAMES");
  ASSERT_EQ(wp.size(), 4u);
  EXPECT_EQ(wp[1].type, FieldType::int4);
  EXPECT_EQ(wp[1].length, 4u);
  EXPECT_EQ(wp[2].type, FieldType::raw);
  EXPECT_EQ(wp[3].length, 40u);
  // A field of the system's layout, and one of the standard layout it lacks,
  // are both kept by name; the standard row has the standard fields.
  ASSERT_EQ(prd.work_process_values.size(), 2u);
  const FieldValues expected = {{"WP_BNAME", "SMITH"}, {"WP_INDEX", "-7"}, {"WP_TYP", "DIA"}};
  EXPECT_EQ(prd.work_process_values[1], expected);
  ASSERT_EQ(prd.work_processes.size(), 2u);
  EXPECT_EQ(prd.work_processes[0].substr(2, 3), "DIA");
  EXPECT_EQ(prd.work_processes[0].substr(50, 12), "SMITH       ");

  const std::string field = R"({"name":"WP_TYP","type":"CHAR","length":3})";
  const auto layout = [](const std::string& table, const std::string& fields) {
    return system_with(R"(,"functions":{"SXMI_XMB_WP_LIST_READ":{"layouts":{")" + table + R"(":[)" +
                       fields + "]}}}");
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"metadata_refused not a boolean", system_with(R"(,"metadata_refused":"yes")")},
      {"unreachable not a boolean", system_with(R"(,"open":{"unreachable":1})")},
      {"unreachable and reject", system_with(R"(,"open":{"unreachable":true,"reject":true})")},
      {"unreachable and drop", system_with(R"(,"open":{"unreachable":true,"drop":true})")},
      {"unreachable and a reason", system_with(R"(,"open":{"unreachable":true,"reason":"r"})")},
      {"missing not a boolean", system_with(R"(,"functions":{"SXMI_LOGON":{"missing":"x"}})")},
      {"missing with a code",
       system_with(R"(,"functions":{"SXMI_LOGON":{"missing":true,"rc":1}})")},
      {"layouts not an object", system_with(R"(,"functions":{"SXMI_LOGON":{"layouts":[]}})")},
      {"layout of a table the module lacks", layout("VERSIONS", field)},
      {"layout of a module without tables",
       system_with(R"(,"functions":{"SXMI_LOGON":{"layouts":{"WP_LIST_NAMES":[]}}})")},
      {"layout empty", layout("WP_LIST_NAMES", "")},
      {"layout not a list",
       system_with(R"(,"functions":{"SXMI_XMB_WP_LIST_READ":{"layouts":{"WP_LIST_NAMES":{}}}})")},
      {"field without type", layout("WP_LIST_NAMES", R"({"name":"A","length":3})")},
      {"field without name", layout("WP_LIST_NAMES", R"({"type":"CHAR","length":3})")},
      {"field name empty", layout("WP_LIST_NAMES", R"({"name":"","type":"CHAR","length":3})")},
      {"field name of 31 characters",
       layout("WP_LIST_NAMES",
              R"({"name":")" + std::string(31, 'A') + R"(","type":"CHAR","length":3})")},
      {"field type unknown", layout("WP_LIST_NAMES", R"({"name":"A","type":"NUMC","length":3})")},
      {"field length 0", layout("WP_LIST_NAMES", R"({"name":"A","type":"CHAR","length":0})")},
      {"field without length", layout("WP_LIST_NAMES", R"({"name":"A","type":"RAW"})")},
      {"integer with a length",
       layout("WP_LIST_NAMES", R"({"name":"A","type":"INT4","length":4})")},
      {"field with another key",
       layout("WP_LIST_NAMES", R"({"name":"A","type":"CHAR","length":3,"decimals":0})")},
      {"field named twice", layout("WP_LIST_NAMES", field + "," + field)},
      {"row above 65536 bytes",
       layout("WP_LIST_NAMES", R"({"name":"A","type":"CHAR","length":65536},)"
                               R"({"name":"B","type":"RAW","length":1})")},
      {"integer field given a text",
       system_with(R"(,"functions":{"SXMI_XMB_WP_LIST_READ":{"layouts":{"WP_LIST_NAMES":[)"
                   R"({"name":"WP_NO","type":"INT4"}]}}},"work_processes":[{"WP_NO":"01"}])")},
      {"work-process field in no layout",
       system_with(R"(,"functions":{"SXMI_XMB_WP_LIST_READ":{"layouts":{"WP_LIST_NAMES":[)" +
                   field + R"(]}}},"work_processes":[{"WP_OTHER":"x"}])")},
  };
  for (const Case& c : cases) {
    Scenario rejected;
    EXPECT_FALSE(parse_scenario(c.text, rejected, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// A release of a module without some of its importing parameters: the
// names are the module's own, each once.
TEST(Scenario, ReadsTheParametersAModuleLacks) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(parse_scenario(system_with(R"(,"functions":{
      "SXMI_LOGON": {"lacks": ["VERSION", "EXTPRODUCT"], "rc": 2, "exception": "LOGON_DENIED"},
      "SXMI_XMB_WP_LIST_READ": {"lacks": ["INTERN_RFC_DEST"]},
      "SXMI_LOGOFF": {"lacks": []}})"),
                             s, error))
      << error;
  const SystemScenario& prd = s.systems[0];
  EXPECT_EQ(prd.functions.at("SXMI_LOGON").lacks,
            (std::vector<std::string>{"VERSION", "EXTPRODUCT"}));
  EXPECT_EQ(prd.functions.at("SXMI_LOGON").rc, 2);
  EXPECT_EQ(prd.functions.at("SXMI_XMB_WP_LIST_READ").lacks,
            std::vector<std::string>{"INTERN_RFC_DEST"});
  EXPECT_TRUE(prd.functions.at("SXMI_LOGOFF").lacks.empty());

  const auto lacks = [](const std::string& function, const std::string& list) {
    return system_with(R"(,"functions":{")" + function + R"(":{"lacks":)" + list + "}}");
  };
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"not a list", lacks("SXMI_LOGON", R"("VERSION")"),
       "systems[0].functions.SXMI_LOGON.lacks: expected a list of strings"},
      {"a name not a text", lacks("SXMI_LOGON", "[1]"),
       "systems[0].functions.SXMI_LOGON.lacks[0]: expected a string"},
      {"a parameter of another module", lacks("SXMI_LOGON", R"(["INTERN_RFC_DEST"])"),
       "systems[0].functions.SXMI_LOGON.lacks[0]: no importing parameter \"INTERN_RFC_DEST\" of "
       "SXMI_LOGON"},
      {"a parameter the module returns", lacks("SXMI_LOGON", R"(["SESSIONID"])"),
       "systems[0].functions.SXMI_LOGON.lacks[0]: no importing parameter \"SESSIONID\" of "
       "SXMI_LOGON"},
      {"a table", lacks("SXMI_VERSIONS_GET", R"(["VERSIONS"])"),
       "systems[0].functions.SXMI_VERSIONS_GET.lacks[0]: no importing parameter \"VERSIONS\" of "
       "SXMI_VERSIONS_GET"},
      {"a name in lower case", lacks("SXMI_LOGOFF", R"(["interface"])"),
       "systems[0].functions.SXMI_LOGOFF.lacks[0]: no importing parameter \"interface\" of "
       "SXMI_LOGOFF"},
      {"a module of no known interface", lacks("Z_OTHER", R"(["INTERFACE"])"),
       "systems[0].functions.Z_OTHER.lacks[0]: no importing parameter \"INTERFACE\" of Z_OTHER"},
      {"a name twice", lacks("SXMI_LOGON", R"(["VERSION","EXTCOMPANY","VERSION"])"),
       "systems[0].functions.SXMI_LOGON.lacks[2]: \"VERSION\" named twice"},
      {"with a missing module",
       system_with(R"(,"functions":{"SXMI_LOGON":{"missing":true,"lacks":["VERSION"]}})"),
       "systems[0].functions.SXMI_LOGON: \"missing\" goes alone"},
  };
  for (const Case& c : cases) {
    Scenario rejected;
    EXPECT_FALSE(parse_scenario(c.text, rejected, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(Scenario, FixedWidthFillsWithBlanksOrCuts) {
  EXPECT_EQ(fixed_width("ab", 4), "ab  ");
  EXPECT_EQ(fixed_width("abcdef", 4), "abcd");
  EXPECT_EQ(fixed_width("", 2), "  ");
}

}  // namespace

}  // namespace sapsim
