// What a simulated system answers: the logon check of the open, the four
// function modules and their descriptions, and the scripted directives of a
// scenario applied on top.
#ifndef VELOTRIX_SIM_SAPSIM_MODULES_H_
#define VELOTRIX_SIM_SAPSIM_MODULES_H_

#include <string>
#include <vector>

#include "sim/sapsim/scenario.h"
#include "sim/wire/wire.h"

namespace sapsim {

// The XMI session of one connection, opened by SXMI_LOGON, and the user
// the connection logged on as.
struct XmiState {
  bool session_open = false;
  std::string user;
};

// Checks client, user and password against the system's accounts (trailing
// blanks do not count; the user in any case). Sets the reason of a refusal.
wire::Logon check_logon(const SystemScenario& system, const wire::OpenRequest& request,
                        std::string& reason);

// The normal answer of a function module.
wire::CallAnswer serve_module(const SystemScenario& system, XmiState& state,
                              const wire::CallRequest& request);

// The interface of one of the four function modules in the standard
// layout; not found for every other name.
wire::FunctionDescription describe_module(const std::string& function);

// The interface as the system has it: its own layouts of the rows, not
// found for a module it lacks, refused when its user may not read
// descriptions.
wire::FunctionDescription describe_module(const SystemScenario& system, const XmiState& state,
                                          const std::string& function);

// The descriptions of the four modules, which an accepted open gets with its
// reply.
std::vector<wire::FunctionDescription> module_descriptions(const SystemScenario& system,
                                                           const XmiState& state);

// True when the system lays out the rows of some table otherwise.
bool has_own_layouts(const SystemScenario& system);

// The lines of the block in which SAP's libraries report a partner they
// cannot reach at `host`:`port`, each label padded to 12 characters, and
// the text of its ERROR line.
std::vector<std::string> unreachable_block(const std::string& host, unsigned port);
std::string unreachable_reason(const std::string& host, unsigned port);

enum class CallAction { answer, drop, garbage };

// How a call is answered: which frame meets the directive (`at_call`), the
// wait before that frame, and what is sent then. A module's own exception
// always comes with the answer; only a scripted code can meet RfcCall.
struct CallPlan {
  bool at_call = false;
  bool code_at_call = false;  // a scripted code that RfcCall meets
  int delay_ms = 0;
  CallAction action = CallAction::answer;
  wire::CallAnswer answer;
};

// The module's answer with the system's directive for it applied.
CallPlan plan_call(const SystemScenario& system, XmiState& state, const wire::CallRequest& request);

// A new 24-character XMI session identifier.
std::string new_session_id();

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_MODULES_H_
