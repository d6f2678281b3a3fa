// The scenario file of sapsim: the simulated systems, their endpoints,
// accounts, interface versions, work processes and the scripted behaviour of
// the open and of each function module, read and checked strictly.
#ifndef VELOTRIX_SIM_SAPSIM_SCENARIO_H_
#define VELOTRIX_SIM_SAPSIM_SCENARIO_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sapsim {

struct Account {
  std::string client;
  std::string user;
  std::string password;
};

struct VersionRow {
  std::string interface;
  std::string version;
};

// What happens at the open instead of the normal logon.
struct OpenDirective {
  int delay_ms = 0;
  int dribble_ms = 0;  // non-zero: the answer goes out a byte at a time, this far apart
  bool drop = false;
  bool garbage = false;
  bool reject = false;
  bool unreachable = false;  // answered as a partner the library cannot reach
  std::optional<std::string> reason;
  std::optional<std::vector<std::string>> trace_lines;
};

// A field of a table's rows as a system lays them out: characters, raw
// bytes or a four-byte integer.
enum class FieldType { chars, raw, int4 };
struct LayoutField {
  std::string name;
  FieldType type = FieldType::chars;
  unsigned length = 0;  // characters or bytes; 4 for an integer
};

// What one function module does instead of its normal answer.
struct FunctionDirective {
  int rc = 0;
  bool at_call = false;  // "at": "call"; otherwise the answer meets it
  std::optional<std::string> exception;
  std::optional<std::string> reason;
  std::optional<std::vector<std::string>> trace_lines;
  bool trace = true;
  int delay_ms = 0;
  bool drop = false;
  bool garbage = false;
  std::optional<std::vector<VersionRow>> rows;  // SXMI_VERSIONS_GET only
  // The rows of a table parameter laid out otherwise: the fields in their
  // order, back to back.
  std::map<std::string, std::vector<LayoutField>> layouts;
  bool missing = false;  // the module does not exist in the system
  // Importing parameters the system's release of the module does not have:
  // its description leaves them out, and a value sent anyway is ignored.
  std::vector<std::string> lacks;
};

// One work process as the scenario gives it: its fields' values by name
// (an integer field's value as its decimal digits).
using FieldValues = std::vector<std::pair<std::string, std::string>>;

struct SystemScenario {
  std::string name;
  std::string host;
  unsigned port = 0;
  std::optional<std::vector<Account>> accounts;  // absent: any logon is accepted
  std::vector<VersionRow> versions;
  std::vector<std::string> work_processes;       // WPLISTNMS rows of 173 bytes
  std::vector<FieldValues> work_process_values;  // the same rows by field
  OpenDirective open;
  bool metadata_refused = false;  // the user may not read the functions' descriptions
  // An open of the classic library that SAP documents to check the logon at
  // the first call (RfcOpen; RfcOpenEx with LCHECK=0 in its connect string)
  // only connects: a logon the system refuses fails that call instead.
  // RfcOpenEx otherwise, and the NetWeaver library, check it at the open.
  bool logon_at_first_call = false;
  std::map<std::string, FunctionDirective> functions;
  std::vector<std::string> library_faults;
};

struct Scenario {
  std::vector<SystemScenario> systems;
};

// Reads and checks a scenario. False with a one-line message naming the
// place of the first fault.
bool parse_scenario(std::string_view text, Scenario& scenario, std::string& error);

// The WPLISTNMS row layout.
struct RowField {
  const char* name;
  unsigned offset;
  unsigned length;
};
inline constexpr unsigned kWpRowLength = 173;
inline constexpr unsigned kVersionRowLength = 13;
const std::vector<RowField>& wp_fields();

// An importing parameter of a function module (a value the caller sends):
// its name and its length in characters.
struct SentParameter {
  const char* name;
  unsigned length;
};

// The importing parameters of one of the four function modules, in the
// order of its interface; empty for any other name.
const std::vector<SentParameter>& sent_parameters(const std::string& function);

// The tables of each function module whose rows a scenario can lay out.
bool layout_table_known(const std::string& function, const std::string& table);

// The system's own layout of a table of `function`, null when it keeps the
// standard one.
const std::vector<LayoutField>* own_layout(const SystemScenario& system,
                                           const std::string& function, const std::string& table);

// `text` blank-filled or cut to `width`.
std::string fixed_width(std::string_view text, std::size_t width);

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_SCENARIO_H_
