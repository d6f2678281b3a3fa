// The multi-system run: one item reported for every listed system.
#ifndef VELOTRIX_RUN_MULTI_RUN_H_
#define VELOTRIX_RUN_MULTI_RUN_H_

#include <string>

extern std::string system_label;  // the channel name of the current system
extern bool item_found;           // set by a successful list query

[[noreturn]] void run_multi_system();

#endif  // VELOTRIX_RUN_MULTI_RUN_H_
