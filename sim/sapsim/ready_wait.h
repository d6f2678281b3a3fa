// Waiting for a sapsim that a script started in the background with its
// output redirected to files: `sapsim --wait-ready OUT ERR` returns once the
// simulator is ready or has failed, for scripts that cannot sleep or poll
// (the trial kit's demo.cmd).
#ifndef VELOTRIX_SIM_SAPSIM_READY_WAIT_H_
#define VELOTRIX_SIM_SAPSIM_READY_WAIT_H_

#include <string>

namespace sapsim {

enum class ReadyState { waiting, ready, failed };

// One look at the files: ready when the output holds the line "sapsim
// ready" (with or without a CR before the LF), failed when the error file
// is not empty (`errors` then holds its text), waiting otherwise, also
// while either file does not exist yet.
ReadyState ready_state(const std::string& out_path, const std::string& err_path,
                       std::string& errors);

// Looks every 50 ms for up to `timeout_ms`. 0 once ready; 2 after failure
// or the time, with the failure's text or a line of its own in `message`.
int wait_until_ready(const std::string& out_path, const std::string& err_path, int timeout_ms,
                     std::string& message);

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_READY_WAIT_H_
