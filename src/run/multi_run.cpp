#include "run/multi_run.h"

#include <string>
#include <string_view>

#include "config/system_profile.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/connection.h"
#include "rfc/error_handler.h"
#include "run/status_lines.h"
#include "usage/usage_report.h"
#include "xmi/session.h"
#include "xmi/versions.h"

namespace {

constexpr std::size_t kExtensionLength = 4;

// The systems of the run so far.
struct Tally {
  unsigned systems = 0;
  unsigned processed = 0;
  unsigned failed = 0;
};

// Takes the next entry from the front of `listing`: the text before its
// first "#", or the whole rest when it holds none.
std::string take_entry(std::string* listing) {
  const std::size_t hash = listing->find('#');
  std::string entry = listing->substr(0, hash);
  listing->erase(0, hash == std::string::npos ? std::string::npos : hash + 1);
  return entry;
}

std::string label_for(ItemLabel label, const std::string& entry, const SystemProfile& profile) {
  switch (label) {
    case ItemLabel::kAlias:
      // An entry shorter than its four-character extension has no name part.
      return entry.size() >= kExtensionLength ? entry.substr(0, entry.size() - kExtensionLength)
                                              : std::string();
    case ItemLabel::kHost:
      return profile.hostname;
    case ItemLabel::kDestination:
      return profile.destination;
    case ItemLabel::kProfile:
      break;
  }
  return entry;
}

// One system's visit. Its remote steps run while every earlier one
// succeeded; a faulty profile still opens and closes its connection.
class SystemVisit {
 public:
  SystemVisit(const Parameters& parameters, const ServerGroup& group, ProcessLifetime* lifetime,
              Document* document)
      : parameters_(parameters), group_(group), lifetime_(lifetime), document_(document) {}

  // True when the system was processed.
  bool run(const std::string& entry, const ProfileRead& read) {
    const SystemProfile& profile = read.profile;
    TraceLog* log = &lifetime_->trace_log;
    Connection connection =
        open_rfc_connection(profile, parameters_, &lifetime_->system_number, log);
    if (!read.fault.ok() || !connection.is_open()) return false;
    const RfcHandle handle = connection.handle();

    if (!xmi_versions_check(handle, log, &lifetime_->sxmivers_type, &lifetime_->xmb_version).ok()) {
      return false;
    }
    const XmiSession session{"XMB", lifetime_->xmb_version};
    if (!xmi_logon(handle, log, profile, session).ok()) return false;
    WpCounts counts{};
    if (!read_wp_usage(handle, log, &lifetime_->wp_list_types, profile, session, parameters_,
                       &counts)
             .ok()) {
      return false;
    }
    write_item_channel(counts, parameters_, group_.item, label_for(group_.label, entry, profile),
                       document_);
    write_stdout(document_->take());
    return xmi_logoff(handle, log, session).ok();
  }

 private:
  const Parameters& parameters_;
  const ServerGroup& group_;
  ProcessLifetime* lifetime_;
  Document* document_;
};

void visit_system(const std::string& entry, const Parameters& parameters,
                  const SensorLocation& location, const ServerGroup& group,
                  ProcessLifetime* lifetime, Document* document, Tally* tally) {
  InputFile file;
  if (!open_input(location.sensor_dir + entry, &file)) return;  // counted in NoSystems only
  const ProfileRead read =
      read_system_profile(&file, entry, ProfileRun::kMultiSystem, location.password_key);
  file.close();

  const SystemProfile& profile = read.profile;
  std::string system_text;
  if (parameters.verbose) {
    system_text = "* " + local_time_hms() + " " + entry + ", " + profile.hostname + ", " +
                  profile.destination + ", " + profile.sysnr + ", " + profile.client;
  }
  const bool processed = SystemVisit(parameters, group, lifetime, document).run(entry, read);
  if (processed) {
    ++tally->processed;
  } else {
    ++tally->failed;
  }
  if (parameters.verbose) {
    write_stdout("\n");
    print_status_line(system_text + " State=" + (processed ? "Processed" : "Rfc Failure"));
  }
}

}  // namespace

int run_multi_system(const CommandLine& command_line, const Parameters& parameters,
                     const SensorLocation& location, const ServerGroup& group,
                     ProcessLifetime* lifetime) {
  if (parameters.verbose) {
    print_status_line(command_line.start_line);
    print_status_line("* " + std::string(kProgramName) + " " +
                      shown_group_parameters(parameters.text) + " State=Executing");
  }
  install_error_handler(&lifetime->trace_log);

  Document document(DocumentForm{parameters.dialect, parameters.selected_channel});
  document.header();
  write_stdout(document.take());
  write_stdout("\n");

  Tally tally;
  std::string listing = group.server_listing;
  while (!listing.empty()) {
    const std::string entry = take_entry(&listing);
    ++tally.systems;
    visit_system(entry, parameters, location, group, lifetime, &document, &tally);
  }

  document.text_open();
  document.append_text("(***) " + group.item + ": NoSystems=" + std::to_string(tally.systems) +
                       ", Processed=" + std::to_string(tally.processed) +
                       ", Failed=" + std::to_string(tally.failed));
  document.text_close();
  document.footer();
  write_stdout(document.take());
  write_stdout("\n");

  if (parameters.verbose) print_status_line(end_line(local_time_hms()));
  return 0;
}
