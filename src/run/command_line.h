// The command line: the profile argument, the parameters read from
// arguments 2 and 3, and the start line of the run.
#ifndef VELOTRIX_RUN_COMMAND_LINE_H_
#define VELOTRIX_RUN_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>

#include "config/parameters.h"
#include "config/rfc_library_kind.h"
#include "platform/exit_status.h"
#include "platform/status.h"

namespace velotrix {

inline constexpr std::string_view kProgramName = "Velotrix";
inline constexpr std::string_view kVersionText = "Vers 4.3 / 29.08.22";

// The run's deadline without "TIMEOUT=": inside the monitor's default
// timeout of 60 seconds for a sensor.
inline constexpr int kDefaultTimeoutSeconds = 50;
inline constexpr int kLongestTimeoutSeconds = 900;

struct CommandLine {
  std::string program_path;      // argument 0
  std::string profile_argument;  // argument 1
  std::string second_argument;   // argument 2 as typed (names the group of a GLOBAL run)
  std::string start_line;        // verbose mode: taken when the run starts, and printed
  Parameters parameters;         // arguments 2 and 3 joined by a blank
  int timeout_seconds = kDefaultTimeoutSeconds;       // the run's deadline, from the start
  RfcLibraryKind rfc_library = RfcLibraryKind::kAny;  // what "RFCLIB=" names
};

// Reads the command line. Fails with error 1001 (no profile name), 1008 (a
// "DIALECT=" that names no dialect), 1017 (a "TIMEOUT=" that is not 1 to
// 3 digits of 1 to 900 seconds) or 1018 (a "RFCLIB=" that names no kind of
// RFC library). Without a "DIALECT=" that names a dialect the run writes
// `default_dialect` (errors 1001 and 1008 too): EXEXML for a start with
// arguments, ScriptV2 for a start that read its parameters from standard
// input.
Status parse_command_line(int argc, char** argv, CommandLine* command_line,
                          Dialect default_dialect = Dialect::kExexml);

// The seconds of a "TIMEOUT=" value; none when it is not 1 to 3 digits of
// 1 to 900.
std::optional<int> timeout_seconds_of(std::string_view value);

// "* Velotrix SAP Vers 4.3 / 29.08.22 hh:mm:ss".
std::string start_line(std::string_view time_hms);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_COMMAND_LINE_H_
