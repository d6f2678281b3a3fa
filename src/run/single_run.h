// The single-system run: one SAP system visited once, from the opened
// connection to the printed result document or error document.
#ifndef VELOTRIX_RUN_SINGLE_RUN_H_
#define VELOTRIX_RUN_SINGLE_RUN_H_

#include <string_view>

#include "config/system_profile.h"
#include "run/command_line.h"
#include "run/process_lifetime.h"

// What the run has written, shared by the thread that visits the system and
// the thread that watches the deadline, so that only one document is ever
// written. Each call holds standard output for its time.
class SingleReport {
 public:
  // Console lines; nothing once the deadline's document is written.
  void write_lines(std::string_view text);
  // The run's document, unless the deadline's came first (then false).
  bool write_document(std::string_view document);
  // At the deadline: error 1016 for `destination`, unless the run's
  // document is written already (then false).
  bool write_deadline_document(std::string_view destination, int seconds);

 private:
  bool document_written_ = false;
  bool deadline_reached_ = false;
};

// Visits the system of `profile` (read from `profile_name`) and writes its
// document. Returns the exit status: 0 for the result document, 2 for an
// error document or a document that could not be written whole.
int run_single_system(const CommandLine& command_line, std::string_view profile_name,
                      const SystemProfile& profile, ProcessLifetime* lifetime,
                      SingleReport* report);

#endif  // VELOTRIX_RUN_SINGLE_RUN_H_
