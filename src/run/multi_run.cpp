#include "run/multi_run.h"

#include "run/command_line.h"

std::string system_label;
bool item_found = false;

void run_multi_system() { exit_with_error("The multi-system run is not built yet"); }
