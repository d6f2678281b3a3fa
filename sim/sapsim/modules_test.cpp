#include "sim/sapsim/modules.h"

#include <gtest/gtest.h>

namespace sapsim {

namespace {

SystemScenario system_prd() {
  SystemScenario s;
  s.name = "PRD";
  s.accounts = std::vector<Account>{{"100", "MONITOR", "Secret1"}, {"200 ", "ops ", "pw"}};
  s.versions = {{"XMB", "0.1"}, {"XMB", "1.0"}, {"XAL", "2.0"}};
  s.work_processes = {std::string(kWpRowLength, 'a'), std::string(kWpRowLength, 'b')};
  return s;
}

wire::CallRequest call(const char* function, std::vector<wire::Value> exporting = {}) {
  wire::CallRequest r;
  r.function = function;
  r.exporting = std::move(exporting);
  return r;
}

wire::Value chars(const char* name, const char* value) {
  return {name, wire::ValueKind::chars, value, 0};
}

wire::CallRequest logon_call(const char* company, const char* interface, const char* version) {
  return call("SXMI_LOGON", {chars("EXTCOMPANY", company), chars("EXTPRODUCT", "VELOTRIX        "),
                             chars("INTERFACE", interface), chars("VERSION", version)});
}

TEST(Logon, ChecksAccountsIgnoringTrailingBlanksAndTheCaseOfTheUser) {
  const SystemScenario s = system_prd();
  struct Case {
    const char* client;
    const char* user;
    const char* password;
    wire::Logon expected;
    const char* reason;
  };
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
    std::string reason;
    const wire::OpenRequest r{wire::OpenVia::rfc_open, c.client, c.user, c.password, "E"};
    EXPECT_EQ(check_logon(s, r, reason), c.expected)
        << c.client << "/" << c.user << "/" << c.password;
    EXPECT_EQ(reason, c.reason);
  }
  SystemScenario open_system;
  std::string reason;
  EXPECT_EQ(check_logon(open_system, {wire::OpenVia::rfc_open, "1", "x", "y", ""}, reason),
            wire::Logon::ok);
}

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
  a = serve_module(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "ZZZ")}));
  EXPECT_EQ(a.tables[0].row_count, 0u);
}

TEST(Modules, LogonChecksItsParametersInOrder) {
  const SystemScenario s = system_prd();
  struct Case {
    wire::CallRequest request;
    const char* exception;
  };
  const Case cases[] = {
      {logon_call("                ", "XMB", "0.1       "), "EXTCOMPANY_OR_PRODUCT_EMPTY"},
      {call("SXMI_LOGON", {chars("EXTCOMPANY", "ACME")}), "EXTCOMPANY_OR_PRODUCT_EMPTY"},
      {logon_call("ACME", "   ", "0.1"), "INTERFACE_NOT_SUPPORTED"},
      {logon_call("ACME", "XYZ", "0.1"), "INTERFACE_NOT_SUPPORTED"},
      {logon_call("ACME", "XMB", "2.0       "), "VERSION_NOT_SUPPORTED"},
      {logon_call("ACME", "XMB", "          "), "VERSION_NOT_SUPPORTED"},
      {logon_call("ACME", "XAL", "0.1"), "VERSION_NOT_SUPPORTED"},
  };
  for (const Case& c : cases) {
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
}

TEST(Modules, WorkProcessListAndLogoffNeedAnOpenSession) {
  const SystemScenario s = system_prd();
  XmiState state;
  for (const char* f : {"SXMI_XMB_WP_LIST_READ", "SXMI_LOGOFF"}) {
    const wire::CallAnswer a = serve_module(s, state, call(f));
    EXPECT_EQ(a.outcome.rc, 2) << f;
    EXPECT_EQ(a.outcome.exception, "NOT_LOGGED_ON");
  }
  state.session_open = true;
  wire::CallAnswer a = serve_module(s, state, call("SXMI_XMB_WP_LIST_READ"));
  EXPECT_EQ(a.outcome.rc, 0);
  ASSERT_EQ(a.importing.size(), 1u);
  EXPECT_EQ(a.importing[0].kind, wire::ValueKind::integer);
  EXPECT_EQ(a.importing[0].integer, 2);
  ASSERT_EQ(a.tables.size(), 2u);
  EXPECT_EQ(a.tables[0].name, "SRV_LIST_NUMBERS");
  EXPECT_EQ(a.tables[0].row_count, 0u);
  EXPECT_EQ(a.tables[1].name, "WP_LIST_NAMES");
  EXPECT_EQ(a.tables[1].row_count, 2u);
  EXPECT_EQ(a.tables[1].rows, s.work_processes[0] + s.work_processes[1]);
  a = serve_module(s, state, call("SXMI_LOGOFF"));
  EXPECT_EQ(a.outcome.rc, 0);
  EXPECT_FALSE(state.session_open);
}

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
    for (const wire::Value& v : a.importing) {
      bool described = false;
      for (const wire::ParameterDescription& p : d.parameters) {
        described = described || (p.name == v.name && p.direction == wire::Direction::received &&
                                  p.kind == v.kind);
      }
      EXPECT_TRUE(described) << c.function << " " << v.name;
    }
    ASSERT_EQ(a.tables.size(), d.tables.size()) << c.function;
    for (std::size_t i = 0; i < d.tables.size(); ++i) {
      EXPECT_EQ(a.tables[i].name, d.tables[i].name);
      EXPECT_EQ(a.tables[i].row_length, d.tables[i].row_length) << d.tables[i].name;
      std::uint32_t next = 0;
      for (const wire::FieldDescription& f : d.tables[i].fields) {
        EXPECT_EQ(f.offset, next) << d.tables[i].name << "." << f.name;
        next = f.offset + f.length;
      }
      EXPECT_EQ(next, d.tables[i].row_length) << d.tables[i].name;
    }
  }
  EXPECT_EQ(describe_module("SXMI_LOGON").parameters.size(), 5u);
  const wire::FunctionDescription other = describe_module("Z_OTHER");
  EXPECT_FALSE(other.found);
  EXPECT_TRUE(other.parameters.empty());
  EXPECT_TRUE(other.tables.empty());
}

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
    state.session_open = true;
    const CallPlan plan = plan_call(s, state, call("SXMI_LOGOFF"));
    EXPECT_EQ(plan.answer.outcome.rc, c.rc);
    EXPECT_EQ(plan.answer.outcome.exception, c.exception);
    EXPECT_EQ(plan.answer.outcome.reason, c.reason);
    EXPECT_EQ(plan.answer.outcome.trace, c.trace);
    EXPECT_TRUE(state.session_open) << "the module did not run";
  }
}

TEST(Directives, TimingDropGarbageAndRows) {
  SystemScenario s = system_prd();
  FunctionDirective d;
  d.at_call = true;
  d.delay_ms = 40;
  d.drop = true;
  s.functions["SXMI_LOGON"] = d;
  FunctionDirective rows;
  rows.rows = std::vector<VersionRow>{{"XMB", "1.10"}};
  rows.garbage = true;
  s.functions["SXMI_VERSIONS_GET"] = rows;
  XmiState state;
  CallPlan plan = plan_call(s, state, logon_call("ACME", "XMB", "0.1"));
  EXPECT_TRUE(plan.at_call);
  EXPECT_EQ(plan.delay_ms, 40);
  EXPECT_EQ(plan.action, CallAction::drop);
  EXPECT_EQ(plan.answer.outcome.rc, 0);  // the answer that the drop replaced
  EXPECT_FALSE(plan.code_at_call);
  plan = plan_call(s, state, call("SXMI_VERSIONS_GET", {chars("INTERFACE", "*")}));
  EXPECT_FALSE(plan.at_call);
  EXPECT_EQ(plan.action, CallAction::garbage);
  ASSERT_EQ(plan.answer.tables.size(), 1u);
  EXPECT_EQ(plan.answer.tables[0].rows, "XMB1.10      ");
  // The logon still checks the system's own versions.
  FunctionDirective none;
  s.functions["SXMI_LOGON"] = none;
  plan = plan_call(s, state, logon_call("ACME", "XMB", "1.10"));
  EXPECT_EQ(plan.answer.outcome.exception, "VERSION_NOT_SUPPORTED");
}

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
