// The single-system run: one SAP system visited once.
#ifndef VELOTRIX_RUN_SINGLE_RUN_H_
#define VELOTRIX_RUN_SINGLE_RUN_H_

#include <string>

#include "rfc/rfc_library.h"

extern RfcHandle rfc_handle;           // 0 while no connection is open
extern RfcEnvironmentRecord rfc_env;   // the error callback given to the library
extern std::string run_status;         // "ERR" or "OK"

[[noreturn]] void run_single_system();

#endif  // VELOTRIX_RUN_SINGLE_RUN_H_
