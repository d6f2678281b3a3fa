#include "run/command_line.h"

#include "platform/clock.h"

namespace velotrix {

std::optional<int> timeout_seconds_of(std::string_view value) {
  constexpr std::size_t kMostDigits = 3;
  if (value.empty() || value.size() > kMostDigits) return std::nullopt;
  int seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > kLongestTimeoutSeconds) return std::nullopt;
  return seconds;
}

std::string start_line(std::string_view time_hms) {
  std::string line = "* ";
  line += kProgramName;
  line += " SAP ";
  line += kVersionText;
  line += ' ';
  line += time_hms;
  return line;
}

Status parse_command_line(int argc, char** argv, CommandLine* command_line,
                          Dialect default_dialect) {
  command_line->program_path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  // Error 1001 is written in the default dialect: no parameters name another.
  command_line->parameters.dialect = default_dialect;
  if (argc < 2) return Status::Error(ErrorCode::kProfileNameMissing);

  command_line->profile_argument = argv[1];
  command_line->second_argument = argc > 2 ? argv[2] : "";
  std::string text = command_line->second_argument;
  if (argc > 3) {
    text += ' ';
    text += argv[3];
  }
  command_line->parameters = parse_parameters(text);

  // The dialect and the deadline are settled here, from the command line alone.
  Parameters& parameters = command_line->parameters;
  // Only verbose mode shows the time of the start: no other run reads the
  // system's time zone for it.
  if (parameters.verbose) command_line->start_line = start_line(local_time_hms());
  if (!parameters.dialect_value) {
    parameters.dialect = default_dialect;
  } else if (!dialect_named(*parameters.dialect_value)) {
    // Error 1008, written in the default dialect.
    parameters.dialect = default_dialect;
    return Status::Error(ErrorCode::kInvalidDialect, {*parameters.dialect_value});
  }
  if (parameters.timeout_value) {
    const std::optional<int> seconds = timeout_seconds_of(*parameters.timeout_value);
    if (!seconds) {
      return Status::Error(ErrorCode::kInvalidTimeout, {*parameters.timeout_value});
    }
    command_line->timeout_seconds = *seconds;
  }
  if (parameters.rfc_library_value) {
    const std::optional<RfcLibraryKind> kind = rfc_library_kind(*parameters.rfc_library_value);
    if (!kind) {
      return Status::Error(ErrorCode::kInvalidRfcLibrary, {*parameters.rfc_library_value});
    }
    command_line->rfc_library = *kind;
  }
  return Status::Ok();
}

}  // namespace velotrix
