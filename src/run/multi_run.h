// The multi-system run: one item reported for every listed system.
#ifndef VELOTRIX_RUN_MULTI_RUN_H_
#define VELOTRIX_RUN_MULTI_RUN_H_

#include "config/global_profile.h"
#include "config/parameters.h"
#include "config/sensor_dir.h"
#include "run/command_line.h"
#include "run/process_lifetime.h"

// Visits every system of `group`, with `parameters` (the group's own for a
// GLOBAL run), and writes the group's document. Returns the exit status 0.
int run_multi_system(const CommandLine& command_line, const Parameters& parameters,
                     const SensorLocation& location, const ServerGroup& group,
                     ProcessLifetime* lifetime);

#endif  // VELOTRIX_RUN_MULTI_RUN_H_
