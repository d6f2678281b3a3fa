#include "run/visit.h"

#include "rfc/connection.h"
#include "xmi/session.h"
#include "xmi/versions.h"

namespace velotrix {

namespace {

VisitResult step_failed(Status failure) {
  return {VisitEnd::kStepFailed, std::move(failure)};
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
                         const std::function<void(const WpCounts&)>& counted) {
  Connection connection =
      open_rfc_connection(lifetime->rfc_library.library.get(), profile, open_switches(parameters),
                          &lifetime->system_number, &lifetime->trace_log);
  if (!connection.is_open()) return {VisitEnd::kNotOpened, Status::Ok()};
  if (profile_fault) return {VisitEnd::kProfileFault, Status::Ok()};

  if (Status checked = xmi_versions_check(&connection, &lifetime->xmb_version); !checked.ok()) {
    return step_failed(std::move(checked));
  }
  const XmiSession session{"XMB", lifetime->xmb_version};
  const ExternalName name{profile.extcompany, profile.extproduct};
  if (Status logged_on = xmi_logon(&connection, name, session); !logged_on.ok()) {
    return step_failed(std::move(logged_on));
  }
  WpCounts counts{};
  if (Status read = read_wp_usage(&connection, profile.user, session,
                                  usage_options(parameters).client, &counts);
      !read.ok()) {
    return step_failed(std::move(read));
  }
  counted(counts);
  if (Status logged_off = xmi_logoff(&connection, session); !logged_off.ok()) {
    return step_failed(std::move(logged_off));
  }
  return {VisitEnd::kProcessed, Status::Ok()};
}

}  // namespace velotrix
