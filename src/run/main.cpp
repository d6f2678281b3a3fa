// The sensor's entry: one scan of one SAP system, or of a listed group of
// systems, answered on standard output with an exit status of 0, 1 or 2.
// Only this function ends the process (the RFC library's error callback
// aside, which cannot return into the library).
#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "output/document.h"
#include "platform/console.h"
#include "run/command_line.h"
#include "run/multi_run.h"
#include "run/process_lifetime.h"
#include "run/single_run.h"

namespace {

constexpr int kErrorStatus = 2;

// The error document of a step that failed before any system was visited.
int fail(const Status& failed) {
  write_stdout(error_document(failed.message()));
  return kErrorStatus;
}

int run(int argc, char** argv) {
  CommandLine command_line;
  if (Status parsed = parse_command_line(argc, argv, &command_line); !parsed.ok()) {
    return fail(parsed);
  }
  const Parameters& command = command_line.parameters;
  const ProfileName name = resolve_profile_name(command_line.profile_argument, command.item_given);
  SensorLocation location;
  if (Status located = locate_profile(name, command.dialect, &location); !located.ok()) {
    return fail(located);
  }

  if (name.global) {
    location.profile.close();  // the global profile's reader opens it afresh
    ServerGroup group;
    const Status read =
        read_global_profile(location, command, command_line.second_argument, &group);
    if (!read.ok()) return fail(read);
    // A group brings its own parameter text; the dialect and verbose mode
    // stay those of the command line.
    Parameters parameters = command;
    if (group.sensor_text) {
      parameters = parse_parameters(*group.sensor_text);
      parameters.dialect = command.dialect;
      parameters.verbose = command.verbose;
    }
    ProcessLifetime lifetime(parameters.syslog);
    return run_multi_system(command_line, parameters, location, group, &lifetime);
  }

  const ProfileRead read = read_system_profile(&location.profile, location.profile_name,
                                               ProfileRun::kSingleSystem, location.password_key);
  location.profile.close();
  if (!read.fault.ok()) return fail(read.fault);
  ProcessLifetime lifetime(command.syslog);
  return run_single_system(command_line, location.profile_name, read.profile, &lifetime);
}

}  // namespace

int main(int argc, char** argv) {
  end_process(run(argc, argv));
}
