#include "run/visit.h"

#include "rfc/connection.h"
#include "xmi/session.h"
#include "xmi/versions.h"

namespace velotrix {

namespace {

// A step that failed: the visit ends there, and a failure that ends the run
// is reported while the connection is open.
VisitResult step_failed(StepResult step, const VisitReport& report) {
  if (!step.ends_run()) return {VisitEnd::kStepFailed, std::move(step)};
  report.aborted(*step.failure);
  return {VisitEnd::kAborted, std::move(step)};
}

}  // namespace

OpenSwitches open_switches(const Parameters& parameters) {
  return {parameters.clear_host, parameters.clear_sysnr, parameters.verbose};
}

UsageOptions usage_options(const Parameters& parameters) {
  UsageOptions options;
  options.percent = parameters.percent;
  options.client = parameters.client_filter;
  return options;
}

VisitResult visit_system(const SystemProfile& profile, bool profile_fault,
                         const Parameters& parameters, ProcessLifetime* lifetime,
                         const VisitReport& report) {
  RfcLibrary* library = lifetime->rfc_library.library.get();
  const ConnectionRecords records{&lifetime->trace_log, &lifetime->files,
                                  !library->writes_own_trace(), profile.destination};
  Connection connection = open_rfc_connection(library, profile, open_switches(parameters),
                                              &lifetime->system_number, records);
  if (!connection.is_open()) {
    return {VisitEnd::kNotOpened, {Status::Ok(), connection.open_failure()}};
  }
  if (profile_fault) return {VisitEnd::kProfileFault, {}};

  if (StepResult checked = xmi_versions_check(&connection, &lifetime->xmb_version); !checked.ok()) {
    return step_failed(std::move(checked), report);
  }
  const XmiSession session{"XMB", lifetime->xmb_version};
  const ExternalName name{profile.extcompany, profile.extproduct};
  if (StepResult logged_on = xmi_logon(&connection, name, session); !logged_on.ok()) {
    return step_failed(std::move(logged_on), report);
  }
  WpCounts counts{};
  if (StepResult read = read_wp_usage(&connection, profile.user, session,
                                      usage_options(parameters).client, &counts);
      !read.ok()) {
    return step_failed(std::move(read), report);
  }
  report.counted(counts);
  if (StepResult logged_off = xmi_logoff(&connection, session); !logged_off.ok()) {
    return step_failed(std::move(logged_off), report);
  }
  return {VisitEnd::kProcessed, {}};
}

}  // namespace velotrix
