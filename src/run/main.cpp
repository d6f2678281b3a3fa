// The sensor's entry: one scan of one SAP system, or of a listed group of
// systems, answered on standard output with an exit status of 0, 1 or 2.
// Only this function ends the process (the RFC library's error callback
// aside, which cannot return into the library, and the run's deadline and
// fault handler, which write what the run left for them and end the process
// even while a system or the library never answers).
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "binding/load_library.h"
#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "diag/run_files.h"
#include "output/document.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/error_texts.h"
#include "platform/standard_descriptors.h"
#include "run/argument_split.h"
#include "run/command_line.h"
#include "run/multi_run.h"
#include "run/process_lifetime.h"
#include "run/single_run.h"
#include "run/start_arguments.h"

namespace velotrix {
namespace {

// The error document of a step that failed before any system was visited,
// in the dialect of the command line.
ExitStatus fail(const CommandLine& command_line, const Status& failed) {
  const StdoutHold hold;
  const Dialect dialect = command_line.parameters.dialect;
  return write_final_output(error_document(dialect, failed), error_exit_status(dialect));
}

// The deadline and the fault handler, armed here alone, for both kinds of
// run, before any file is read or library loaded. Until the destination is
// known, the deadline's document names the profile.
void arm_run(const CommandLine& command_line, const ProfileName& name, SteadyTime deadline) {
  {
    const StdoutHold hold;
    const Dialect dialect = command_line.parameters.dialect;
    set_deadline_output(deadline_document(dialect, name.name, command_line.timeout_seconds),
                        error_exit_status(dialect));
    set_fault_output(error_document(dialect, error_text(ErrorCode::kLibraryFailed,
                                                        {std::string(kFaultOperation)})),
                     error_exit_status(dialect));
  }
  arm_deadline(deadline);
}

// Loads the RFC library; a fault inside its load or its version call is
// error 1019 "in load".
Status load_library(const CommandLine& command_line, const RunFiles& files,
                    LoadedRfcLibrary* library) {
  set_fault_operation("load");
  return load_rfc_library(command_line.rfc_library, files.destination_copy, library);
}

// A multi-system run: the group's document, by the deadline.
ExitStatus run_group(const CommandLine& command_line, const RunFiles& files,
                     SensorLocation* location, SteadyTime deadline) {
  const Parameters& command = command_line.parameters;
  location->profile.close();  // the global profile's reader opens it afresh
  ServerGroup group;
  const Status read = read_global_profile(*location, command, command_line.second_argument, &group);
  if (!read.ok()) return fail(command_line, read);
  // A group brings its own parameter text; the dialect and verbose mode
  // stay those of the command line.
  Parameters parameters = command;
  if (group.sensor_text) {
    parameters = parse_parameters(*group.sensor_text);
    parameters.dialect = command.dialect;
    parameters.verbose = command.verbose;
  }
  GroupReport report(parameters, group.item, deadline, command_line.timeout_seconds);
  LoadedRfcLibrary library;
  if (Status loaded = load_library(command_line, files, &library); !loaded.ok()) {
    return fail(command_line, loaded);
  }
  ProcessLifetime lifetime(parameters.syslog, files, std::move(library));
  return run_multi_system(command_line, parameters, *location, group, &lifetime, &report);
}

// A single-system run: the system's document, by the deadline.
ExitStatus run_system(const CommandLine& command_line, const RunFiles& files,
                      SensorLocation* location) {
  const ProfileRead read = read_system_profile(&location->profile, location->profile_name,
                                               ProfileRun::kSingleSystem, location->password_key);
  location->profile.close();
  if (!read.fault.ok()) return fail(command_line, read.fault);
  const Dialect dialect = command_line.parameters.dialect;
  set_deadline_output(
      deadline_document(dialect, read.profile.destination, command_line.timeout_seconds),
      error_exit_status(dialect));
  LoadedRfcLibrary library;
  if (Status loaded = load_library(command_line, files, &library); !loaded.ok()) {
    return fail(command_line, loaded);
  }
  ProcessLifetime lifetime(command_line.parameters.syslog, files, std::move(library));
  return run_single_system(command_line, location->profile_name, read.profile, &lifetime);
}

ExitStatus run(int argc, char** argv, SteadyTime started) {
  StartArguments start = start_arguments(argc, argv);
  CommandLine command_line;
  // Parameters from standard input come from the monitor's Script v2 sensor.
  const Dialect default_dialect = start.from_standard_input ? Dialect::kScriptV2 : Dialect::kExexml;
  if (start.too_long) {
    command_line.parameters.dialect = default_dialect;
    return fail(command_line,
                Status::Error(ErrorCode::kInputTooLong, {std::to_string(kLongestInputParameters)}));
  }
  std::vector<char*> arguments = start.pointers();
  if (Status parsed = parse_command_line(static_cast<int>(start.arguments.size()), arguments.data(),
                                         &command_line, default_dialect);
      !parsed.ok()) {
    return fail(command_line, parsed);
  }
  // Such a run reads and writes beside the program, whatever directory it
  // was started in; it writes in a private directory of its own when it
  // cannot write there.
  const ProfilePlace place =
      start.from_standard_input ? ProfilePlace::kWorkingDirectory : ProfilePlace::kByDialect;
  std::string work_directory;  // empty: the working directory
  if (place == ProfilePlace::kWorkingDirectory) {
    if (Status entered = enter_program_directory(&work_directory); !entered.ok()) {
      return fail(command_line, entered);
    }
  }
  const SteadyTime deadline = started + std::chrono::seconds(command_line.timeout_seconds);
  const ProfileName name =
      resolve_profile_name(command_line.profile_argument, command_line.parameters.item.has_value());
  arm_run(command_line, name, deadline);
  SensorLocation location;
  if (Status located = locate_profile(name, command_line.parameters.dialect, &location, place);
      !located.ok()) {
    return fail(command_line, located);
  }
  // The files this run writes, each its own where another run could write
  // the same at the same moment.
  const RunFiles files = run_files_of_process(process_id(), work_directory);
  return name.global ? run_group(command_line, files, &location, deadline)
                     : run_system(command_line, files, &location);
}

}  // namespace
}  // namespace velotrix

int main(int argc, char** argv) {
  velotrix::take_closed_standard_descriptors();
  const velotrix::SteadyTime started = std::chrono::steady_clock::now();
  velotrix::end_process(velotrix::run(argc, argv, started));
}
