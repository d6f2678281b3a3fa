// One visit of one SAP system, the same for both kinds of run: open the
// connection, check the XMI versions, log on, read the work-process list,
// hand the counts to the run, log off.
#ifndef VELOTRIX_RUN_VISIT_H_
#define VELOTRIX_RUN_VISIT_H_

#include <functional>

#include "config/parameters.h"
#include "config/system_profile.h"
#include "platform/status.h"
#include "rfc/call_values.h"
#include "run/process_lifetime.h"
#include "usage/usage_report.h"

namespace velotrix {

// How far a visit came.
enum class VisitEnd {
  kProcessed,     // every step succeeded
  kNotOpened,     // no connection was opened: `step` holds the library's failure, if any
  kStepFailed,    // a remote step failed: `step` says which and how
  kAborted,       // a failure that ends the run: `step` holds it, reported already
  kProfileFault,  // the profile is faulty: its connection was opened and closed, no more
};

struct VisitResult {
  VisitEnd end = VisitEnd::kProcessed;
  StepResult step;
};

// What a visit hands to its run as it goes: the counts once the list is
// read, before the logoff; and a failure that ends the run, while the
// connection is still open (its close may block inside the library, so the
// run reports first).
struct VisitReport {
  std::function<void(const WpCounts&)> counted;
  std::function<void(const RfcFailure&)> aborted;
};

// What a visit takes from the run's parameters.
OpenSwitches open_switches(const Parameters& parameters);
UsageOptions usage_options(const Parameters& parameters);

// Visits the system of `profile`, telling `report` as it goes. With
// `profile_fault` the connection is opened and closed without any remote
// step. The connection is closed when the visit returns.
VisitResult visit_system(const SystemProfile& profile, bool profile_fault,
                         const Parameters& parameters, ProcessLifetime* lifetime,
                         const VisitReport& report);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_VISIT_H_
