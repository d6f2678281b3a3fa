#include "run/single_run.h"

#include "diag/failure_trace.h"
#include "diag/trace_report.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/error_handler.h"
#include "rfc/failure_report.h"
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

// The trace verdict of a failed step, the reason as wide as the dialect takes it.
std::string step_verdict(const std::optional<RfcFailure>& failure, Dialect dialect) {
  return trace_verdict(failure.value_or(RfcFailure{}), verdict_width(dialect));
}

// Error 1011. In ScriptV2, whose message has room for it, with the reason of
// the library that refused the open.
std::string open_failure_text(const VisitResult& visit, Dialect dialect,
                              std::string_view destination) {
  std::string text = error_text(ErrorCode::kOpenFailed, {destination});
  if (dialect == Dialect::kScriptV2 && visit.step.failure.has_value()) {
    text += step_verdict(visit.step.failure, dialect);
  }
  return text;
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
  install_error_handler(lifetime->rfc_library.library.get(), log, parameters.dialect,
                        &lifetime->files.destination_copy);
  log->line(0, "RfcEnvironment called", "");
  if (parameters.verbose) {
    print_processing_and_executing_lines(command_line, profile_name, profile);
    print_library_line(lifetime->rfc_library.description);
    print_work_directory_line(lifetime->files);
  }

  Document document(DocumentForm{parameters.dialect, parameters.selected_channel});
  ExitStatus aborted = ExitStatus::kAborted;
  const VisitReport report{[&](const WpCounts& counts) {
                             compose_usage_document(counts, usage_options(parameters),
                                                    profile.destination, &document);
                           },
                           [&](const RfcFailure& failure) {
                             aborted = write_error_block(failure, parameters.dialect, log);
                           }};
  const VisitResult visit = visit_system(profile, false, parameters, lifetime, report);
  switch (visit.end) {
    case VisitEnd::kNotOpened:
      return write_error(parameters.dialect,
                         open_failure_text(visit, parameters.dialect, profile.destination));
    case VisitEnd::kStepFailed:
    case VisitEnd::kProfileFault:
      // A failed step's text with the trace verdict of its failure.
      return write_error(
          parameters.dialect,
          visit.step.text.message() + step_verdict(visit.step.failure, parameters.dialect));
    case VisitEnd::kAborted:
      return aborted;
    case VisitEnd::kProcessed:
      break;
  }

  if (write_final_output(document.text(), ExitStatus::kResult) != ExitStatus::kResult) {
    return ExitStatus::kError;
  }
  // The trace keeps the blocks of other runs; it is only kept from growing.
  rotate_when_larger(lifetime->files.trace, lifetime->files.old_trace, kTraceLimit);
  if (parameters.verbose) print_status_line(end_line(local_time_hms()));
  return ExitStatus::kResult;
}

}  // namespace velotrix
