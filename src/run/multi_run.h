// The multi-system run: one item reported for every listed system.
#ifndef VELOTRIX_RUN_MULTI_RUN_H_
#define VELOTRIX_RUN_MULTI_RUN_H_

#include <string>
#include <string_view>

#include "config/global_profile.h"
#include "config/parameters.h"
#include "config/sensor_dir.h"
#include "output/document.h"
#include "platform/console.h"
#include "run/command_line.h"
#include "run/process_lifetime.h"
#include "usage/usage_report.h"

namespace velotrix {

// The group's document as the run writes it: the header first, a channel
// per processed system, the summary last. From its creation on, and after
// each change, it leaves with the deadline the document the deadline
// finishes: the header when it is not yet written, the system being visited
// counted as failed, and " - Deadline of <n> s reached" added; and the same
// with " - RFC-Library failed" for a fault of the process. In ScriptV2 the
// whole document is written at the end (or by the deadline or a fault),
// its channels numbered by their names.
class GroupReport {
 public:
  GroupReport(const Parameters& parameters, std::string item, SteadyTime deadline, int seconds);

  void write_header();
  // An entry is taken from the listing, and its visit begins.
  void begin_visit();
  // The item channel of the system being visited.
  void write_channel(const WpCounts& counts, std::string_view label);
  enum class Visit { kProcessed, kFailed, kNotCounted };
  // The visit ends: a system processed or failed, or a profile that did not
  // open (counted among the systems only).
  void end_visit(Visit visit);
  // The summary at the end of the listing. Returns the exit status.
  ExitStatus write_summary();
  // ScriptV2: the error document of a group with more systems than channels
  // the monitor takes, instead of any visit. Returns the exit status.
  ExitStatus write_too_many(std::string_view group, unsigned systems);

 private:
  bool script_v2() const { return parameters_.dialect == Dialect::kScriptV2; }
  std::string header_text() const;
  // How the summary comes: written by the run, or left for the deadline or
  // a fault, which count the system being visited as failed and add their
  // suffix.
  enum class SummaryEnd { kWritten, kDeadline, kFault };
  // ScriptV2's status: error when no system was processed, warning when one
  // was not or the listing was cut off, else ok.
  ScriptV2Status script_v2_status(SummaryEnd end) const;
  // The summary and what follows it (ScriptV2: the whole document).
  std::string summary(SummaryEnd end) const;
  // The time of the verbose end line.
  std::string end_time(SummaryEnd end) const;
  // Leaves the deadline's and a fault's summary.
  void leave_deadline_summary();

  const Parameters& parameters_;
  std::string item_;
  SteadyTime deadline_;
  int seconds_;
  Document document_;
  unsigned systems_ = 0;
  unsigned processed_ = 0;
  unsigned failed_ = 0;
  bool visiting_ = false;
  bool header_written_ = false;
};

// Visits every system of `group`, with `parameters` (the group's own for a
// GLOBAL run), and writes the group's document into `report`, finished by
// the deadline if the listing is not. Returns the exit status: 0, or 2 when
// the document could not be written whole.
ExitStatus run_multi_system(const CommandLine& command_line, const Parameters& parameters,
                            const SensorLocation& location, const ServerGroup& group,
                            ProcessLifetime* lifetime, GroupReport* report);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_MULTI_RUN_H_
