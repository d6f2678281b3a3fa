// sapsim's network side: listens on every endpoint of a scenario and serves
// any number of connections on one thread, none waiting for another.
#ifndef VELOTRIX_SIM_SAPSIM_SERVER_H_
#define VELOTRIX_SIM_SAPSIM_SERVER_H_

#include "sim/sapsim/event_log.h"
#include "sim/sapsim/scenario.h"

namespace sapsim {

// Prints "sapsim ready" once every endpoint listens and serves until SIGTERM
// or SIGINT: returns 0 then. Returns 2 after a one-line message on standard
// error when an endpoint cannot be bound.
int run_server(const Scenario& scenario, EventLog& log);

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_SERVER_H_
