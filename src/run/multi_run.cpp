#include "run/multi_run.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/system_profile.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/error_handler.h"
#include "rfc/failure_report.h"
#include "run/status_lines.h"
#include "run/visit.h"

namespace velotrix {

namespace {

constexpr std::size_t kExtensionLength = 4;

// Takes the next entry from the front of `listing`: the text before its
// first "#", or the whole rest when it holds none.
std::string take_entry(std::string* listing) {
  const std::size_t hash = listing->find('#');
  std::string entry = listing->substr(0, hash);
  listing->erase(0, hash == std::string::npos ? std::string::npos : hash + 1);
  return entry;
}

// The number of entries the listing gives.
unsigned entry_count(std::string listing) {
  unsigned count = 0;
  while (!listing.empty()) {
    take_entry(&listing);
    ++count;
  }
  return count;
}

// The group as a message names it: the group of the global profile as
// argument 2 names it (its first word), or the listing profile.
std::string group_name(const CommandLine& command_line, const SensorLocation& location,
                       const ServerGroup& group) {
  if (!group.sensor_text) return location.profile_name;
  const std::string& argument = command_line.second_argument;
  return argument.substr(0, argument.find(' '));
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

// One listed system: its profile read, its visit, its channel. A faulty
// profile still opens and closes its connection. A failure that ends the
// run writes its error block; the exit status then comes back.
std::optional<ExitStatus> visit_listed_system(const std::string& entry,
                                              const Parameters& parameters,
                                              const SensorLocation& location,
                                              const ServerGroup& group, ProcessLifetime* lifetime,
                                              GroupReport* report) {
  report->begin_visit();
  InputFile file;
  if (!open_input(location.sensor_dir + entry, &file)) {
    report->end_visit(GroupReport::Visit::kNotCounted);  // counted in NoSystems only
    return std::nullopt;
  }
  const ProfileRead read =
      read_system_profile(&file, entry, ProfileRun::kMultiSystem, location.password_key);
  file.close();

  const SystemProfile& profile = read.profile;
  std::string system_text;
  if (parameters.verbose) {
    system_text = "* " + local_time_hms() + " " + entry + ", " + profile.hostname + ", " +
                  profile.destination + ", " + profile.sysnr + ", " + profile.client;
  }
  const std::string label = label_for(group.label, entry, profile);
  ExitStatus aborted = ExitStatus::kAborted;
  const VisitReport hooks{[&](const WpCounts& counts) { report->write_channel(counts, label); },
                          [&](const RfcFailure& failure) {
                            aborted = write_error_block(failure, parameters.dialect,
                                                        &lifetime->trace_log);
                          }};
  const VisitResult visit = visit_system(profile, !read.fault.ok(), parameters, lifetime, hooks);
  if (visit.end == VisitEnd::kAborted) return aborted;
  const bool processed = visit.end == VisitEnd::kProcessed;
  report->end_visit(processed ? GroupReport::Visit::kProcessed : GroupReport::Visit::kFailed);
  if (parameters.verbose) {
    write_stdout("\n" + system_text + " State=" + (processed ? "Processed" : "Rfc Failure") + "\n");
  }
  return std::nullopt;
}

}  // namespace

GroupReport::GroupReport(const Parameters& parameters, std::string item, SteadyTime deadline,
                         int seconds)
    : parameters_(parameters),
      item_(std::move(item)),
      deadline_(deadline),
      seconds_(seconds),
      document_(
          DocumentForm{parameters.dialect, parameters.selected_channel, ChannelIds::kByName}) {
  const StdoutHold hold;
  leave_deadline_summary();
}

void GroupReport::write_header() {
  const StdoutHold hold;
  write_stdout(header_text());
  header_written_ = true;
  leave_deadline_summary();
}

std::string GroupReport::header_text() const {
  // A ScriptV2 document is written whole at its end.
  if (script_v2()) return {};
  Document header = document_;
  header.header();
  return header.take() + "\n";
}

void GroupReport::begin_visit() {
  const StdoutHold hold;
  ++systems_;
  visiting_ = true;
  leave_deadline_summary();
}

void GroupReport::write_channel(const WpCounts& counts, std::string_view label) {
  const StdoutHold hold;
  write_item_channel(counts, usage_options(parameters_), item_, label, &document_);
  // The other dialects' channel is out, and what the deadline writes stays
  // as it was. ScriptV2 keeps the channel for the end: the deadline's
  // document has it from now on.
  if (!script_v2()) {
    write_stdout(document_.take());
    return;
  }
  leave_deadline_summary();
}

void GroupReport::end_visit(Visit visit) {
  const StdoutHold hold;
  visiting_ = false;
  if (visit == Visit::kProcessed) ++processed_;
  if (visit == Visit::kFailed) ++failed_;
  leave_deadline_summary();
}

ExitStatus GroupReport::write_summary() {
  const StdoutHold hold;
  return write_final_output(summary(SummaryEnd::kWritten), ExitStatus::kResult);
}

std::string GroupReport::summary(SummaryEnd end) const {
  const bool cut_off = end != SummaryEnd::kWritten;
  const unsigned failed = failed_ + (cut_off && visiting_ ? 1 : 0);
  std::string text = "(***) " + item_ + ": NoSystems=" + std::to_string(systems_) +
                     ", Processed=" + std::to_string(processed_) +
                     ", Failed=" + std::to_string(failed);
  if (end == SummaryEnd::kDeadline) {
    text += " - Deadline of " + std::to_string(seconds_) + " s reached";
  }
  if (end == SummaryEnd::kFault) text += " - RFC-Library failed";
  Document closing = document_;
  closing.set_status(script_v2_status(end));
  closing.text_open();
  closing.append_text(text);
  closing.text_close();
  closing.footer();
  // Before the header went out, the deadline's document brings it along.
  std::string written = header_written_ ? std::string() : header_text();
  written += closing.take();
  if (!script_v2()) written += "\n";
  if (parameters_.verbose) written += end_line(end_time(end)) + "\n";
  return written;
}

ScriptV2Status GroupReport::script_v2_status(SummaryEnd end) const {
  if (processed_ == 0) return ScriptV2Status::kError;
  if (end != SummaryEnd::kWritten || processed_ < systems_) return ScriptV2Status::kWarning;
  return ScriptV2Status::kOk;
}

ExitStatus GroupReport::write_too_many(std::string_view group, unsigned systems) {
  const StdoutHold hold;
  const std::string message = "Group " + std::string(group) + " lists " + std::to_string(systems) +
                              " systems: a ScriptV2 sensor shows at most " +
                              std::to_string(kScriptV2ChannelLimit) + " channels";
  return write_final_output(error_document(Dialect::kScriptV2, message), ExitStatus::kResult);
}

std::string GroupReport::end_time(SummaryEnd end) const {
  if (end != SummaryEnd::kDeadline) return local_time_hms();
  // The deadline's line shows the time it is written at: the part of the
  // current second that has gone counts along with the time left.
  const auto now = std::chrono::system_clock::now();
  const auto into_second = now - std::chrono::floor<std::chrono::seconds>(now);
  const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now() + into_second);
  return local_time_hms_in(until);
}

void GroupReport::leave_deadline_summary() {
  set_deadline_output(summary(SummaryEnd::kDeadline), ExitStatus::kResult);
  set_fault_output(summary(SummaryEnd::kFault), ExitStatus::kResult);
}

ExitStatus run_multi_system(const CommandLine& command_line, const Parameters& parameters,
                            const SensorLocation& location, const ServerGroup& group,
                            ProcessLifetime* lifetime, GroupReport* report) {
  if (parameters.verbose) {
    write_stdout(command_line.start_line + "\n* " + std::string(kProgramName) + " " +
                 shown_group_parameters(parameters.text) + " State=Executing\n");
    print_library_line(lifetime->rfc_library.description);
    print_work_directory_line(lifetime->files);
  }
  install_error_handler(lifetime->rfc_library.library.get(), &lifetime->trace_log,
                        parameters.dialect, &lifetime->files.destination_copy);
  report->write_header();

  std::string listing = group.server_listing;
  if (parameters.dialect == Dialect::kScriptV2) {
    const unsigned systems = entry_count(listing);
    if (systems > kScriptV2ChannelLimit) {
      return report->write_too_many(group_name(command_line, location, group), systems);
    }
  }
  while (!listing.empty()) {
    const std::string entry = take_entry(&listing);
    if (const std::optional<ExitStatus> aborted =
            visit_listed_system(entry, parameters, location, group, lifetime, report)) {
      return *aborted;
    }
  }
  return report->write_summary();
}

}  // namespace velotrix
