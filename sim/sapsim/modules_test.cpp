/*
 * Drives the simulated system's logon check, function modules, descriptions and call plans
 * directly in memory, with no connection involved, and compares the structures they return. Most
 * tests start from the same small system and change its per-function directives for the case at
 * hand. The XMI state is passed by reference and carries the open session from one call to the
 * next, so the order of calls within a test matters and a test that needs a new connection
 * declares a new state. Descriptions are also encoded with append_frame, which shows that they can
 * be sent.
 */
#include "sim/sapsim/modules.h"

#include <gtest/gtest.h>

namespace sapsim {

namespace {

// The base system of these tests. The second account is stored with a trailing blank in its client
// and user and the user in lower case, so a match needs the stored side normalised as well as the
// request. No version belongs to both interfaces, so a check that ignored which interface a
// version belongs to would show. The two work process rows have the full standard length and
// differ in their letter, which makes their order visible.
SystemScenario system_prd() {
  SystemScenario s;
  s.name = "PRD";
  s.accounts = std::vector<Account>{{"100", "MONITOR", "Secret1"}, {"200 ", "ops ", "pw"}};
  s.versions = {{"XMB", "0.1"}, {"XMB", "1.0"}, {"XAL", "2.0"}};
  s.work_processes = {std::string(kWpRowLength, 'a'), std::string(kWpRowLength, 'b')};
  return s;
}

// Without a second argument the call sends no parameters at all, which is not the same as sending
// blank ones.
wire::CallRequest call(const char* function, std::vector<wire::Value> exporting = {}) {
  wire::CallRequest r;
  r.function = function;
  r.exporting = std::move(exporting);
  return r;
}

// The text goes in exactly as given, without padding to the parameter's length, so each case
// decides for itself how many trailing blanks it sends. The last member is the integer, which has
// no use for a character value.
wire::Value chars(const char* name, const char* value) {
  return {name, wire::ValueKind::chars, value, 0};
}

// The product is fixed and not blank, so here only the other three parameters can cause a refusal.
// Cases that need a blank or absent product build their call by hand.
wire::CallRequest logon_call(const char* company, const char* interface, const char* version) {
  return call("SXMI_LOGON", {chars("EXTCOMPANY", company), chars("EXTPRODUCT", "VELOTRIX        "),
                             chars("INTERFACE", interface), chars("VERSION", version)});
}

// The client is checked before the user and password: an unknown client has its own result and
// message, while a wrong user and a wrong password share one.
TEST(Logon, ChecksAccountsIgnoringTrailingBlanksAndTheCaseOfTheUser) {
  const SystemScenario s = system_prd();
  struct Case {
    const char* client;
    const char* user;
    const char* password;
    wire::Logon expected;
    const char* reason;
  };
  // Only trailing blanks are dropped, so " MONITOR" with a leading blank is refused, and the
  // password keeps its case. OPS with the right password is refused under client 100 because that
  // account belongs to client 200. The message names the trimmed client: "999   " becomes 999, and
  // an empty client leaves two blanks in a row.
  const Case cases[] = {
      {"100", "MONITOR", "Secret1", wire::Logon::ok, ""},
      {"100 ", "monitor     ", "Secret1   ", wire::Logon::ok, ""},
      {"200", "OPS", "pw", wire::Logon::ok, ""},
      {"100", "MONITOR", "secret1", wire::Logon::rejected,
       "Name or password is incorrect (repeat logon)"},
      {"100", "OPS", "pw", wire::Logon::rejected, "Name or password is incorrect (repeat logon)"},
      {"100", " MONITOR", "Secret1", wire::Logon::rejected,
       "Name or password is incorrect (repeat logon)"},
      {"999   ", "MONITOR", "Secret1", wire::Logon::unknown_client,
       "Client 999 is not available in this system"},
      {"", "MONITOR", "Secret1", wire::Logon::unknown_client,
       "Client  is not available in this system"},
  };
  for (const Case& c : cases) {
    // A new string for each case, so the empty reason expected of an accepted logon is not one
    // left by the case before.
    std::string reason;
    const wire::OpenRequest r{wire::OpenVia::rfc_open, c.client, c.user, c.password, "E"};
    EXPECT_EQ(check_logon(s, r, reason), c.expected)
        << c.client << "/" << c.user << "/" << c.password;
    EXPECT_EQ(reason, c.reason);
  }
  // A scenario that sets no accounts accepts every client, user and password.
  SystemScenario open_system;
  std::string reason;
  EXPECT_EQ(check_logon(open_system, {wire::OpenVia::rfc_open, "1", "x", "y", ""}, reason),
            wire::Logon::ok);
}

// A row is 3 characters of interface followed by 10 of version, both padded with blanks, which
// makes the 13 of the row length: "XMB" and "0.1" with 7 blanks. The rows keep the scenario's
// order.
TEST(Modules, VersionsGetAnswersAllRowsOrThoseOfOneInterface) {
  const SystemScenario s = system_prd();
  XmiState state;
  wire::CallAnswer a =
      serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "*  ")}));
  EXPECT_EQ(a.outcome.rc, 0);
  ASSERT_EQ(a.tables.size(), 1u);
  EXPECT_EQ(a.tables[0].name, "VERSIONS");
  EXPECT_EQ(a.tables[0].row_length, 13u);
  EXPECT_EQ(a.tables[0].row_count, 3u);
  EXPECT_EQ(a.tables[0].rows, "XMB0.1       XMB1.0       XAL2.0       ");
  a = serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "XAL")}));
  EXPECT_EQ(a.tables[0].rows, "XAL2.0       ");
  // An interface the system does not have is no exception here: the table still comes, with no
  // rows.
  a = serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "ZZZ")}));
  EXPECT_EQ(a.tables[0].row_count, 0u);
}

// The company and product are checked first, then the interface, then the version, and the first
// failure decides the exception.
TEST(Modules, LogonChecksItsParametersInOrder) {
  const SystemScenario s = system_prd();
  struct Case {
    wire::CallRequest request;
    const char* exception;
  };
  // The second case lacks product, interface and version together, and the missing product wins.
  // XMB with 2.0 and XAL with 0.1 use versions the system has, but for the other interface, so the
  // two must match as a pair.
  const Case cases[] = {
      {logon_call("                ", "XMB", "0.1       "), "INVALID_PARAMETERS"},
      {call("SXMI_LOGON", {chars("EXTCOMPANY", "ACME")}), "INVALID_PARAMETERS"},
      {logon_call("ACME", "   ", "0.1"), "UNKNOWN_INTERFACE"},
      {logon_call("ACME", "XYZ", "0.1"), "UNKNOWN_INTERFACE"},
      {logon_call("ACME", "XMB", "2.0       "), "UNKNOWN_VERSION"},
      {logon_call("ACME", "XMB", "          "), "UNKNOWN_VERSION"},
      {logon_call("ACME", "XAL", "0.1"), "UNKNOWN_VERSION"},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so that a session opened by mistake cannot turn a later case
    // into ALREADY_LOGGED_ON.
    XmiState state;
    const wire::CallAnswer a = serve_module(s, state, c.request);
    EXPECT_EQ(a.outcome.rc, 2) << c.exception;
    EXPECT_EQ(a.outcome.exception, c.exception);
    EXPECT_EQ(a.outcome.reason, std::string("SXMI_LOGON: exception ") + c.exception);
    EXPECT_FALSE(state.session_open);
  }
  XmiState state;
  const wire::CallAnswer a =
      serve_module(s, state, logon_call("ACME            ", "XMB", "1.0       "));
  EXPECT_EQ(a.outcome.rc, 0);
  ASSERT_EQ(a.importing.size(), 1u);
  EXPECT_EQ(a.importing[0].name, "SESSIONID");
  EXPECT_EQ(a.importing[0].bytes.size(), 24u);
  EXPECT_TRUE(state.session_open);
  // A second logon on the connection finds the session open.
  const wire::CallAnswer again =
      serve_module(s, state, logon_call("ACME            ", "XMB", "1.0       "));
  EXPECT_EQ(again.outcome.rc, 2);
  EXPECT_EQ(again.outcome.exception, "ALREADY_LOGGED_ON");
  EXPECT_TRUE(state.session_open);
}

// The reading of the work process list and the logoff both depend on the session flag, and the
// logoff clears it again.
TEST(Modules, WorkProcessListAndLogoffNeedAnOpenSession) {
  const SystemScenario s = system_prd();
  XmiState state;
  for (const char* f : {"SXMI_XMB_WP_LIST_READ", "SXMI_LOGOFF"}) {
    const wire::CallAnswer a = serve_module(s, state, call(f));
    EXPECT_EQ(a.outcome.rc, 2) << f;
    EXPECT_EQ(a.outcome.exception, "NOT_LOGGED_ON");
  }
  // Opens the session by hand, which keeps this test independent of the logon's own checks.
  state.session_open = true;
  wire::CallAnswer a = serve_module(s, state, call("SXMI_XMB_WP_LIST_READ"));
  EXPECT_EQ(a.outcome.rc, 0);
  ASSERT_EQ(a.importing.size(), 1u);
  EXPECT_EQ(a.importing[0].kind, wire::ValueKind::integer);
  // The number of entries equals the rows of WP_LIST_NAMES, 2 here. The server list is returned
  // even though it is empty, so the name list stays the second table.
  EXPECT_EQ(a.importing[0].integer, 2);
  ASSERT_EQ(a.tables.size(), 2u);
  EXPECT_EQ(a.tables[0].name, "SRV_LIST_NUMBERS");
  EXPECT_EQ(a.tables[0].row_count, 0u);
  EXPECT_EQ(a.tables[1].name, "WP_LIST_NAMES");
  EXPECT_EQ(a.tables[1].row_count, 2u);
  // Without a layout of the system's own, the scenario's raw rows are joined unchanged.
  EXPECT_EQ(a.tables[1].rows, s.work_processes[0] + s.work_processes[1]);
  a = serve_module(s, state, call("SXMI_LOGOFF"));
  EXPECT_EQ(a.outcome.rc, 0);
  EXPECT_FALSE(state.session_open);
}

// An unknown function gives code 3, a system exception, where the exceptions of the modules
// themselves give 2.
TEST(Modules, AnyOtherModuleIsASystemException) {
  XmiState state;
  const wire::CallAnswer a = serve_module(system_prd(), state, call("Z_OTHER"));
  EXPECT_EQ(a.outcome.rc, 3);
  EXPECT_EQ(a.outcome.exception, "CALL_FUNCTION_NOT_FOUND");
  EXPECT_EQ(a.outcome.reason, "Z_OTHER: exception CALL_FUNCTION_NOT_FOUND");
}

// A description matches what the module does: its answer's tables have the
// described row lengths, whatever it returns is described as received, the
// fields of a row cover it without gap or overlap, and it can be sent.
TEST(Descriptions, MatchTheModulesAnswers) {
  const SystemScenario s = system_prd();
  XmiState state;
  // The order matters because all the calls share one state: the logon opens the session that the
  // list and the logoff need. Each call must succeed, as a refused one would have no tables or
  // values to compare.
  const wire::CallRequest calls[] = {call("SXMI_VERSIONS_GET", {chars("INTERFACE", "*  ")}),
                                     logon_call("ACME            ", "XMB", "0.1       "),
                                     call("SXMI_XMB_WP_LIST_READ"), call("SXMI_LOGOFF")};
  for (const wire::CallRequest& c : calls) {
    const wire::FunctionDescription d = describe_module(c.function);
    ASSERT_TRUE(d.found) << c.function;
    EXPECT_EQ(d.function, c.function);
    std::string frame;
    EXPECT_TRUE(wire::append_frame(d, frame)) << c.function;
    const wire::CallAnswer a = serve_module(s, state, c);
    ASSERT_EQ(a.outcome.rc, 0) << c.function << ": " << a.outcome.reason;
    // Checks one direction only: each returned value needs a described parameter of the same name
    // and kind that is marked as received. A described parameter that is not returned would go
    // unnoticed.
    for (const wire::Value& v : a.importing) {
      bool described = false;
      for (const wire::ParameterDescription& p : d.parameters) {
        described = described || (p.name == v.name && p.direction == wire::Direction::received &&
                                  p.kind == v.kind);
      }
      EXPECT_TRUE(described) << c.function << " " << v.name;
    }
    ASSERT_EQ(a.tables.size(), d.tables.size()) << c.function;
    // Tables are matched by position, so the answer and the description must list them in the same
    // order.
    for (std::size_t i = 0; i < d.tables.size(); ++i) {
      EXPECT_EQ(a.tables[i].name, d.tables[i].name);
      EXPECT_EQ(a.tables[i].row_length, d.tables[i].row_length) << d.tables[i].name;
      // The end of the previous field. Each field must start right there, which rules out a gap
      // and an overlap, and after the last field it must equal the row length, 13 for VERSIONS.
      std::uint32_t next = 0;
      for (const wire::FieldDescription& f : d.tables[i].fields) {
        EXPECT_EQ(f.offset, next) << d.tables[i].name << "." << f.name;
        next = f.offset + f.length;
      }
      EXPECT_EQ(next, d.tables[i].row_length) << d.tables[i].name;
    }
  }
  // Four parameters the caller sends and the SESSIONID it receives.
  EXPECT_EQ(describe_module("SXMI_LOGON").parameters.size(), 5u);
  const wire::FunctionDescription other = describe_module("Z_OTHER");
  EXPECT_FALSE(other.found);
  EXPECT_TRUE(other.parameters.empty());
  EXPECT_TRUE(other.tables.empty());
}

// A system's own layout of WP_LIST_NAMES: WP_REPORT as CHAR 40, an integer
// and a raw field added, WP_TABLE left out, the order changed.
std::vector<LayoutField> other_wp_layout() {
  return {{"WP_TYP", FieldType::chars, 3},     {"WP_INDEX", FieldType::int4, 4},
          {"WP_REPORT", FieldType::chars, 40}, {"WP_MANDT", FieldType::chars, 3},
          {"WP_FLAGS", FieldType::raw, 2},     {"WP_BNAME", FieldType::chars, 12}};
}

// The base system with its own layouts for two tables. The work processes are given as values by
// field name instead of finished rows, so they can be placed wherever the layout puts each field.
// VERSION now comes before INTERFACE, and with other lengths, 4 and 5.
SystemScenario system_with_layouts() {
  SystemScenario s = system_prd();
  s.functions["SXMI_XMB_WP_LIST_READ"].layouts["WP_LIST_NAMES"] = other_wp_layout();
  s.functions["SXMI_VERSIONS_GET"].layouts["VERSIONS"] = {{"VERSION", FieldType::chars, 4},
                                                          {"INTERFACE", FieldType::chars, 5}};
  s.work_process_values = {
      {{"WP_TYP", "DIA"}, {"WP_BNAME", "SMITH"}, {"WP_INDEX", "-2"}, {"WP_TABLE", "DROPPED"}},
      {{"WP_REPORT", std::string(45, 'r')}, {"WP_FLAGS", "\x01"}}};
  return s;
}

// The same layout must shape both the description and the rows, since a client cuts the rows up by
// the described offsets.
TEST(Layouts, DescriptionsAndRowsFollowTheSystemsLayout) {
  const SystemScenario s = system_with_layouts();
  XmiState state;
  state.session_open = true;
  const wire::FunctionDescription d = describe_module(s, state, "SXMI_XMB_WP_LIST_READ");
  ASSERT_TRUE(d.found);
  ASSERT_EQ(d.tables.size(), 2u);
  const wire::TableDescription& wp = d.tables[1];
  EXPECT_EQ(wp.name, "WP_LIST_NAMES");
  // The lengths 3, 4, 40, 3, 2 and 12 add up to 64 with no padding for alignment, so the integer
  // starts at 3, WP_REPORT at 7 and WP_BNAME at 52.
  EXPECT_EQ(wp.row_length, 64u);
  ASSERT_EQ(wp.fields.size(), 6u);
  EXPECT_EQ(wp.fields[1].kind, wire::ValueKind::integer);
  EXPECT_EQ(wp.fields[2].name, "WP_REPORT");
  EXPECT_EQ(wp.fields[2].length, 40u);
  EXPECT_EQ(wp.fields[2].offset, 7u);
  EXPECT_EQ(wp.fields[4].kind, wire::ValueKind::bytes);
  EXPECT_EQ(wp.fields[5].offset, 52u);
  std::string frame;
  EXPECT_TRUE(wire::append_frame(d, frame));

  const wire::CallAnswer a = serve_module(s, state, call("SXMI_XMB_WP_LIST_READ"));
  ASSERT_EQ(a.tables.size(), 2u);
  EXPECT_EQ(a.tables[1].row_length, 64u);
  ASSERT_EQ(a.tables[1].row_count, 2u);
  // The index -2 is stored as four bytes with the lowest first, fe ff ff ff. Fields without a
  // value are filled by their type: blanks for characters, zero bytes for raw. WP_TABLE has a
  // value but no field in this layout, so it is dropped.
  const std::string first = "DIA" + std::string("\xfe\xff\xff\xff", 4) + std::string(40, ' ') +
                            "   " + std::string(2, '\0') + "SMITH       ";
  // The 45 characters of WP_REPORT are cut to its 40, the index without a value becomes zero, and
  // the single byte of WP_FLAGS is filled up with a zero byte. The explicit length of 2 is needed
  // because the string would otherwise end at that zero.
  const std::string second = "   " + std::string(4, '\0') + std::string(40, 'r') + "   " +
                             std::string("\x01\x00", 2) + std::string(12, ' ');
  EXPECT_EQ(a.tables[1].rows, first + second);

  const wire::CallAnswer v =
      serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "*")}));
  ASSERT_EQ(v.tables.size(), 1u);
  EXPECT_EQ(v.tables[0].row_length, 9u);
  // Each row is now 9 characters, the version in 4 and the interface in 5. The values still come
  // from the system's version list; only their places change.
  EXPECT_EQ(v.tables[0].rows.substr(0, 18), "0.1 XMB  1.0 XMB  ");
  // The standard description stays as it was.
  EXPECT_EQ(describe_module("SXMI_XMB_WP_LIST_READ").tables[1].row_length, kWpRowLength);
  // Only a system with a layout of its own hands the classic library the
  // descriptions it converts rows by.
  EXPECT_TRUE(has_own_layouts(s));
  EXPECT_FALSE(has_own_layouts(system_prd()));
}

// Two ways to get no description: the system lacks the module, or its user may not read
// descriptions. Both leave found false, and only the second also carries a refusal.
TEST(Layouts, AModuleTheSystemLacksAndARefusedLookup) {
  SystemScenario s = system_prd();
  FunctionDirective missing;
  missing.missing = true;
  s.functions["SXMI_LOGON"] = missing;
  XmiState state;
  // Stored as a client may send it, in lower case with trailing blanks; the refusal below must
  // show it as MONITOR.
  state.user = "monitor     ";
  wire::FunctionDescription d = describe_module(s, state, "SXMI_LOGON");
  EXPECT_FALSE(d.found);
  EXPECT_FALSE(d.refused());
  EXPECT_TRUE(d.parameters.empty());
  EXPECT_TRUE(describe_module(s, state, "SXMI_LOGOFF").found);
  // The call of a missing module fails as for an unknown name, and the logon does not run, so the
  // session stays closed.
  const CallPlan plan = plan_call(s, state, logon_call("ACME", "XMB", "0.1"));
  EXPECT_EQ(plan.answer.outcome.rc, 3);
  EXPECT_EQ(plan.answer.outcome.exception, "CALL_FUNCTION_NOT_FOUND");
  EXPECT_FALSE(state.session_open);

  // The refusal now applies to each of the descriptions, also to that of SXMI_LOGON, which is
  // still marked as missing.
  s.metadata_refused = true;
  for (const wire::FunctionDescription& r : module_descriptions(s, state)) {
    EXPECT_FALSE(r.found) << r.function;
    EXPECT_EQ(r.refusal_key, "RFC_NO_AUTHORITY");
    EXPECT_EQ(r.refusal_message,
              "User MONITOR has no RFC authorization for function module RFC_METADATA_GET.");
    std::string frame;
    EXPECT_TRUE(wire::append_frame(r, frame)) << r.function;
  }
  // A refusal keeps the calls as they are: the classic library never looks up.
  s.functions.clear();
  // With the missing mark gone the logon succeeds, although reading descriptions is still refused.
  EXPECT_EQ(plan_call(s, state, logon_call("ACME", "XMB", "0.1")).answer.outcome.rc, 0);
}

// The names in the order of the description, sent and received parameters together, so a
// comparison also checks the order.
std::vector<std::string> parameter_names(const wire::FunctionDescription& d) {
  std::vector<std::string> names;
  for (const wire::ParameterDescription& p : d.parameters) names.push_back(p.name);
  return names;
}

// A release of a module without some importing parameters: its description
// leaves them out, and the module acts as if a value sent for one (as the
// classic library sends every value it is given) did not exist.
TEST(Lacks, TheDescriptionLeavesOutWhatTheModuleLacks) {
  SystemScenario s = system_prd();
  s.functions["SXMI_XMB_WP_LIST_READ"].lacks = {"INTERN_RFC_DEST"};
  // Listed in another order than the description has them, to show that the remaining parameters
  // keep their own order.
  s.functions["SXMI_LOGON"].lacks = {"EXTPRODUCT", "EXTCOMPANY"};
  XmiState state;
  using Names = std::vector<std::string>;
  EXPECT_EQ(parameter_names(describe_module(s, state, "SXMI_XMB_WP_LIST_READ")),
            (Names{"EXTERNAL_USER_NAME", "NUMBER_OF_ENTRIES"}));
  const wire::FunctionDescription logon = describe_module(s, state, "SXMI_LOGON");
  EXPECT_EQ(parameter_names(logon), (Names{"INTERFACE", "VERSION", "SESSIONID"}));
  // With the first two parameters gone, INTERFACE moves to index 0 and VERSION to index 1, each
  // with its own length, 3 and 10.
  EXPECT_EQ(logon.parameters[0].direction, wire::Direction::sent);
  EXPECT_EQ(logon.parameters[0].length, 3u);
  EXPECT_EQ(logon.parameters[1].length, 10u);
  std::string frame;
  EXPECT_TRUE(wire::append_frame(logon, frame));
  // The others, and the standard descriptions, keep every parameter; the
  // descriptions the classic library is handed with the open follow too.
  EXPECT_EQ(parameter_names(describe_module(s, state, "SXMI_LOGOFF")), Names{"INTERFACE"});
  EXPECT_EQ(parameter_names(describe_module("SXMI_LOGON")),
            (Names{"EXTCOMPANY", "EXTPRODUCT", "INTERFACE", "VERSION", "SESSIONID"}));
  // Index 1 is the logon's description, so the order of module_descriptions matters to this check.
  EXPECT_EQ(parameter_names(module_descriptions(s, state)[1]), parameter_names(logon));
  // A missing parameter does not change the rows of a table, so it does not count as a layout of
  // the system's own.
  EXPECT_FALSE(has_own_layouts(s));
}

TEST(Lacks, AValueForAParameterTheModuleLacksIsIgnored) {
  struct Case {
    const char* name;
    std::vector<std::string> lacks;
    wire::CallRequest request;
    const char* exception;  // empty: logged on
  };
  // A lacked parameter drops only its own check. With the version lacked, XYZ is still an unknown
  // interface; with the interface lacked, 2.0 passes because XAL has it, while 3.0 belongs to no
  // interface and fails.
  const Case cases[] = {
      // Without EXTPRODUCT the product's name is not needed, blank or not sent.
      {"product lacked, sent blank",
       {"EXTPRODUCT"},
       call("SXMI_LOGON", {chars("EXTCOMPANY", "ACME"), chars("EXTPRODUCT", "   "),
                           chars("INTERFACE", "XMB"), chars("VERSION", "0.1")}),
       ""},
      {"product lacked, not sent",
       {"EXTPRODUCT"},
       call("SXMI_LOGON",
            {chars("EXTCOMPANY", "ACME"), chars("INTERFACE", "XMB"), chars("VERSION", "0.1")}),
       ""},
      {"company lacked, sent blank", {"EXTCOMPANY"}, logon_call("        ", "XMB", "0.1"), ""},
      // The module that has the parameter still needs it.
      {"product not sent",
       {},
       call("SXMI_LOGON", {chars("EXTCOMPANY", "ACME")}),
       "INVALID_PARAMETERS"},
      {"company lacked, product blank",
       {"EXTCOMPANY"},
       call("SXMI_LOGON", {chars("EXTCOMPANY", "ACME"), chars("EXTPRODUCT", " "),
                           chars("INTERFACE", "XMB"), chars("VERSION", "0.1")}),
       "INVALID_PARAMETERS"},
      // Without VERSION any version of the interface will do; without
      // INTERFACE any interface's version.
      {"version lacked, sent unknown", {"VERSION"}, logon_call("ACME", "XMB", "9.9"), ""},
      {"version lacked, interface unknown",
       {"VERSION"},
       logon_call("ACME", "XYZ", "0.1"),
       "UNKNOWN_INTERFACE"},
      {"interface lacked, sent unknown", {"INTERFACE"}, logon_call("ACME", "XYZ", "2.0"), ""},
      {"interface lacked, version unknown",
       {"INTERFACE"},
       logon_call("ACME", "XYZ", "3.0"),
       "UNKNOWN_VERSION"},
  };
  for (const Case& c : cases) {
    SystemScenario s = system_prd();
    s.functions["SXMI_LOGON"].lacks = c.lacks;
    XmiState state;
    const CallPlan plan = plan_call(s, state, c.request);
    EXPECT_EQ(plan.answer.outcome.exception, c.exception) << c.name;
    // An empty exception is the mark of a successful logon, so the session must be open in exactly
    // those cases.
    EXPECT_EQ(state.session_open, *c.exception == '\0') << c.name;
  }

  // Without INTERFACE the version list is every interface's.
  SystemScenario s = system_prd();
  s.functions["SXMI_VERSIONS_GET"].lacks = {"INTERFACE"};
  XmiState state;
  // XAL alone would select one row. As the module lacks the parameter, the value is ignored and
  // all three rows come, the same as when nothing is sent below.
  wire::CallAnswer a =
      serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "XAL")}));
  EXPECT_EQ(a.tables[0].row_count, 3u);
  a = serve_module(s, state, call("SXMI_VERSIONS_GET"));
  EXPECT_EQ(a.tables[0].row_count, 3u);
  // So are a scenario's own rows.
  s.functions["SXMI_VERSIONS_GET"].rows = std::vector<VersionRow>{{"XMB", "0.1"}, {"XAL", "1.0"}};
  // Both scripted rows come back, although the call asks for XAL only.
  EXPECT_EQ(plan_call(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "XAL")}))
                .answer.tables[0]
                .row_count,
            2u);
}

// The label column is 12 wide and the longest label, SYSTEM CALL, has 11 characters, so at least
// one blank always separates label and text.
TEST(Modules, AnUnreachablePartnersBlockHasEachLabelPaddedTo12) {
  const std::vector<std::string> block = unreachable_block("127.0.0.9", 3301);
  const char* labels[] = {"LOCATION",    "ERROR", "TIME",       "RELEASE", "COMPONENT",
                          "VERSION",     "RC",    "MODULE",     "LINE",    "DETAIL",
                          "SYSTEM CALL", "ERRNO", "ERRNO TEXT", "COUNTER"};
  ASSERT_EQ(block.size(), std::size(labels));
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::string label = labels[i];
    EXPECT_EQ(block[i].substr(0, label.size()), label);
    // The blanks up to column 12 are checked as well as the label, because the prefix alone would
    // let an ERRNO TEXT line pass for ERRNO.
    EXPECT_EQ(block[i].substr(label.size(), 12 - label.size()),
              std::string(12 - label.size(), ' '));
    EXPECT_NE(block[i][12], ' ') << block[i];
  }
  EXPECT_EQ(block[1], "ERROR       partner '127.0.0.9:3301' not reached");
  // The reason is the ERROR line without its label, so the two functions must agree on the text.
  EXPECT_EQ(block[1].substr(12), unreachable_reason("127.0.0.9", 3301));
  EXPECT_EQ(block[9], "DETAIL      NiPConnect2: 127.0.0.9:3301");
}

// A scripted code other than 0 stands in for the module's own result. Codes 2 and 3 carry an
// exception, SIMULATED_EXCEPTION unless the directive names one; codes 1 and 9 leave it empty.
// Without a reason of its own the directive gives the function's name and "simulated failure".
TEST(Directives, ScriptedCodesReplaceTheAnswer) {
  struct Case {
    FunctionDirective d;
    int rc;
    const char* exception;
    const char* reason;
    wire::TraceMode trace;
  };
  FunctionDirective two;
  two.rc = 2;
  // Several directives start as copies of an earlier one, so a change to `two` or `one_reason`
  // also changes the cases built on it.
  FunctionDirective three_named = two;
  three_named.rc = 3;
  three_named.exception = "MY_EXCEPTION";
  FunctionDirective one_reason;
  one_reason.rc = 1;
  one_reason.reason = "my reason";
  FunctionDirective other_lines;
  other_lines.rc = 9;
  other_lines.trace_lines = std::vector<std::string>{"x"};
  FunctionDirective untraced = one_reason;
  untraced.trace = false;
  // The trace follows the directive: its own lines if it has them, nothing when tracing is off,
  // otherwise the reason. Turning the trace off still leaves the reason in the outcome.
  const Case cases[] = {
      {two, 2, "SIMULATED_EXCEPTION", "SXMI_LOGOFF: simulated failure", wire::TraceMode::reason},
      {three_named, 3, "MY_EXCEPTION", "SXMI_LOGOFF: simulated failure", wire::TraceMode::reason},
      {one_reason, 1, "", "my reason", wire::TraceMode::reason},
      {other_lines, 9, "", "SXMI_LOGOFF: simulated failure", wire::TraceMode::lines},
      {untraced, 1, "", "my reason", wire::TraceMode::none},
  };
  for (const Case& c : cases) {
    SystemScenario s = system_prd();
    s.functions["SXMI_LOGOFF"] = c.d;
    XmiState state;
    // With the session open a real logoff would succeed and close it. That it is still open
    // afterwards proves the scripted code kept the module from running.
    state.session_open = true;
    const CallPlan plan = plan_call(s, state, call("SXMI_LOGOFF"));
    EXPECT_EQ(plan.answer.outcome.rc, c.rc);
    EXPECT_EQ(plan.answer.outcome.exception, c.exception);
    EXPECT_EQ(plan.answer.outcome.reason, c.reason);
    EXPECT_EQ(plan.answer.outcome.trace, c.trace);
    EXPECT_TRUE(state.session_open) << "the module did not run";
  }
}

// Directives without a code leave the module running; they change when the answer is sent, what is
// sent in its place, or the rows it holds.
TEST(Directives, TimingDropGarbageAndRows) {
  SystemScenario s = system_prd();
  FunctionDirective d;
  d.at_call = true;
  d.delay_ms = 40;
  d.drop = true;
  s.functions["SXMI_LOGON"] = d;
  FunctionDirective rows;
  // A version that the system's own list does not have, so the answer shows which of the two lists
  // it came from.
  rows.rows = std::vector<VersionRow>{{"XMB", "1.10"}};
  rows.garbage = true;
  s.functions["SXMI_VERSIONS_GET"] = rows;
  XmiState state;
  CallPlan plan = plan_call(s, state, logon_call("ACME", "XMB", "0.1"));
  EXPECT_TRUE(plan.at_call);
  EXPECT_EQ(plan.delay_ms, 40);
  EXPECT_EQ(plan.action, CallAction::drop);
  EXPECT_EQ(plan.answer.outcome.rc, 0);  // the answer that the drop replaced
  // The directive meets the call frame, but it scripts no code, so there is none for RfcCall to
  // meet.
  EXPECT_FALSE(plan.code_at_call);
  plan = plan_call(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "*")}));
  EXPECT_FALSE(plan.at_call);
  // The garbage is only an action of the plan; the normal answer with its scripted rows is still
  // built beside it.
  EXPECT_EQ(plan.action, CallAction::garbage);
  ASSERT_EQ(plan.answer.tables.size(), 1u);
  EXPECT_EQ(plan.answer.tables[0].rows, "XMB1.10      ");
  // The logon still checks the system's own versions (on a connection of
  // its own: this one's session is open).
  FunctionDirective none;
  s.functions["SXMI_LOGON"] = none;
  XmiState other;
  // 1.10 exists only in the rows scripted for SXMI_VERSIONS_GET, so accepting it would mean that
  // the logon reads that directive.
  plan = plan_call(s, other, logon_call("ACME", "XMB", "1.10"));
  EXPECT_EQ(plan.answer.outcome.exception, "UNKNOWN_VERSION");
}

// code_at_call needs both a scripted code and at_call. The three steps try at_call alone, then
// both, then the code alone, and only the second sets it.
TEST(Directives, OnlyAScriptedCodeMeetsTheCall) {
  SystemScenario s = system_prd();
  FunctionDirective d;
  d.at_call = true;
  d.delay_ms = 5;
  s.functions["SXMI_LOGOFF"] = d;
  XmiState state;
  CallPlan plan = plan_call(s, state, call("SXMI_LOGOFF"));
  EXPECT_EQ(plan.answer.outcome.exception, "NOT_LOGGED_ON");
  EXPECT_TRUE(plan.at_call);
  EXPECT_FALSE(plan.code_at_call);  // the module's own exception comes with the answer
  d.rc = 1;
  s.functions["SXMI_LOGOFF"] = d;
  plan = plan_call(s, state, call("SXMI_LOGOFF"));
  EXPECT_TRUE(plan.code_at_call);
  d.at_call = false;
  s.functions["SXMI_LOGOFF"] = d;
  plan = plan_call(s, state, call("SXMI_LOGOFF"));
  EXPECT_FALSE(plan.code_at_call);
}

// The directive has no code, so the module runs and raises its own NOT_LOGGED_ON, yet the
// switched-off trace still applies to that outcome.
TEST(Directives, ReasonAndTraceSettingsAlsoShapeTheModulesOwnExceptions) {
  SystemScenario s = system_prd();
  FunctionDirective d;
  d.trace = false;
  s.functions["SXMI_LOGOFF"] = d;
  XmiState state;
  const CallPlan plan = plan_call(s, state, call("SXMI_LOGOFF"));
  EXPECT_EQ(plan.answer.outcome.exception, "NOT_LOGGED_ON");
  EXPECT_EQ(plan.answer.outcome.trace, wire::TraceMode::none);
}

}  // namespace

}  // namespace sapsim
