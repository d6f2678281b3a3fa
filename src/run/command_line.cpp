#include "run/command_line.h"

#include "platform/clock.h"

std::string start_line(std::string_view time_hms) {
  std::string line = "* ";
  line += kProgramName;
  line += " SAP ";
  line += kVersionText;
  line += ' ';
  line += time_hms;
  return line;
}

Status parse_command_line(int argc, char** argv, CommandLine* command_line) {
  command_line->program_path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  command_line->start_line = start_line(local_time_hms());
  if (argc < 2) return Status::Error("Error 1001: Parameter for Profile-Name is missing !");

  command_line->profile_argument = argv[1];
  command_line->second_argument = argc > 2 ? argv[2] : "";
  std::string text = command_line->second_argument;
  if (argc > 3) {
    text += ' ';
    text += argv[3];
  }
  command_line->parameters = parse_parameters(text);

  // The dialect is settled here, from the command line alone.
  const Parameters& parameters = command_line->parameters;
  if (parameters.dialect_value && !dialect_named(*parameters.dialect_value)) {
    return Status::Error("Error 1008: Invalid Output-Dialect " + *parameters.dialect_value +
                         " found...");
  }
  return Status::Ok();
}
