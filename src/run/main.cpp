// The sensor's entry: one scan of one SAP system, or of a listed group of
// systems, answered on standard output with an exit status of 0, 1 or 2.
#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "run/command_line.h"
#include "run/multi_run.h"
#include "run/single_run.h"

int main(int argc, char** argv) {
  parse_command_line(argc, argv);
  resolve_profile_name(argv[1], item_given);
  locate_profile();
  if (global_mode) {
    read_global_profile(argc > 2 ? argv[2] : "");
    run_multi_system();
  }
  read_system_profile(&profile_file, profile_name, ProfileRun::kSingleSystem);
  close_input(&profile_file);
  run_single_system();
}
