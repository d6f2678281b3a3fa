// The single-system run: one SAP system visited once, from the opened
// connection to the printed result document or error document.
#ifndef VELOTRIX_RUN_SINGLE_RUN_H_
#define VELOTRIX_RUN_SINGLE_RUN_H_

#include <string>
#include <string_view>

#include "rfc/rfc_library.h"

extern RfcHandle rfc_handle;          // 0 while no connection is open
extern RfcEnvironmentRecord rfc_env;  // the error callback given to the library
extern std::string run_status;        // "ERR" or "OK"

[[noreturn]] void run_single_system();

// The end of a run whose step failed: the trace verdict is added to the
// failure text in output_buffer, the error document written, the
// connection closed, exit status 2.
[[noreturn]] void fail_step();

// The parameters as the executing line shows them: cut before the first
// "#", then before the first "@"; "(Parameters " and "(No " alone, or
// nothing, show as "(No Parameters)".
std::string parameters_shown(std::string_view text);

#endif  // VELOTRIX_RUN_SINGLE_RUN_H_
