#include "run/single_run.h"

#include "run/command_line.h"

RfcHandle rfc_handle = 0;
RfcEnvironmentRecord rfc_env = {nullptr, nullptr};
std::string run_status;

void run_single_system() { exit_with_error("The single-system run is not built yet"); }
