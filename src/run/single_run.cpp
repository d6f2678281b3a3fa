#include "run/single_run.h"

#include "diag/trace_report.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/error_handler.h"
#include "run/status_lines.h"
#include "run/visit.h"
#include "usage/usage_report.h"

namespace velotrix {

namespace {

void print_processing_and_executing_lines(const CommandLine& command_line,
                                          std::string_view profile_name,
                                          const SystemProfile& profile) {
  const std::string time = local_time_hms();
  write_stdout(command_line.start_line + "\n* " + time + " " + std::string(profile_name) + ", " +
               profile.hostname + ", " + profile.destination + ", " + profile.sysnr + ", " +
               profile.client + " State=Processing\n* " + time + " " + std::string(kProgramName) +
               " - " + shown_parameters(command_line.parameters.text) + " State=Executing\n");
}

// An error document in the run's dialect, and its exit status.
ExitStatus write_error(Dialect dialect, std::string_view message) {
  return write_final_output(error_document(dialect, message), error_exit_status(dialect));
}

}  // namespace

std::string deadline_document(Dialect dialect, std::string_view destination, int seconds) {
  return error_document(dialect,
                        error_text(ErrorCode::kNoAnswer, {destination, std::to_string(seconds)}));
}

ExitStatus run_single_system(const CommandLine& command_line, std::string_view profile_name,
                             const SystemProfile& profile, ProcessLifetime* lifetime) {
  const Parameters& parameters = command_line.parameters;
  TraceLog* log = &lifetime->trace_log;
  log->line(0, "program started", command_line.program_path);
  install_error_handler(lifetime->rfc_library.library.get(), log, parameters.dialect);
  log->line(0, "RfcEnvironment called", "");
  if (parameters.verbose) {
    print_processing_and_executing_lines(command_line, profile_name, profile);
    print_library_line(lifetime->rfc_library.description);
  }

  Document document(DocumentForm{parameters.dialect, parameters.selected_channel});
  const VisitResult visit =
      visit_system(profile, false, parameters, lifetime, [&](const WpCounts& counts) {
        compose_usage_document(counts, usage_options(parameters), profile.destination, &document);
      });
  switch (visit.end) {
    case VisitEnd::kNotOpened:
      return write_error(parameters.dialect,
                         error_text(ErrorCode::kOpenFailed, {profile.destination}));
    case VisitEnd::kStepFailed:
    case VisitEnd::kProfileFault:
      // A failed step's text with the trace verdict.
      return write_error(parameters.dialect, visit.failure.message() + trace_verdict());
    case VisitEnd::kProcessed:
      break;
  }

  // The trace file is removed only once the monitor has the whole document.
  if (write_final_output(document.text(), ExitStatus::kResult) != ExitStatus::kResult) {
    return ExitStatus::kError;
  }
  remove_file(kTraceFile);
  if (parameters.verbose) print_status_line(end_line(local_time_hms()));
  return ExitStatus::kResult;
}

}  // namespace velotrix
