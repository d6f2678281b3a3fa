// The multi-system run: one item reported for every listed system.
#ifndef VELOTRIX_RUN_MULTI_RUN_H_
#define VELOTRIX_RUN_MULTI_RUN_H_

#include <string>
#include <string_view>

#include "config/global_profile.h"
#include "config/parameters.h"
#include "config/sensor_dir.h"
#include "output/document.h"
#include "run/command_line.h"
#include "run/process_lifetime.h"
#include "usage/usage_report.h"

// The group's document as the run writes it, shared by the thread that
// visits the systems and the thread that watches the deadline: the header
// first, a channel per processed system, the summary last. Each call holds
// standard output for its time, and nothing is written after the summary.
class GroupReport {
 public:
  GroupReport(const Parameters& parameters, std::string item);

  void write_header();
  // Console lines; nothing once the summary is written.
  void write_lines(std::string_view text);
  // An entry is taken from the listing, and its visit begins.
  void begin_visit();
  enum class Visit { kProcessed, kFailed, kNotCounted };
  // The item channel of the system being visited.
  void write_channel(const WpCounts& counts, std::string_view label);
  // The visit ends: a system processed or failed, or a profile that did not
  // open (counted among the systems only).
  void end_visit(Visit visit);
  // The summary; with `deadline_seconds` above 0 the system being visited
  // counts as failed and the text tells that the deadline came. False when
  // the summary was written already.
  bool write_summary(int deadline_seconds);

 private:
  const Parameters& parameters_;
  std::string item_;
  Document document_;
  unsigned systems_ = 0;
  unsigned processed_ = 0;
  unsigned failed_ = 0;
  bool visiting_ = false;
  bool finished_ = false;
};

// Visits every system of `group`, with `parameters` (the group's own for a
// GLOBAL run), writing through `report`. Returns the exit status: 0, or 2
// when the document could not be written whole.
int run_multi_system(const CommandLine& command_line, const Parameters& parameters,
                     const SensorLocation& location, const ServerGroup& group,
                     ProcessLifetime* lifetime, GroupReport* report);

#endif  // VELOTRIX_RUN_MULTI_RUN_H_
