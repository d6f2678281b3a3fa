#include "run/single_run.h"

#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/connection.h"
#include "rfc/error_handler.h"
#include "run/command_line.h"
#include "usage/usage_report.h"
#include "xmi/logon.h"
#include "xmi/versions.h"

RfcHandle rfc_handle = 0;
RfcEnvironmentRecord rfc_env = {nullptr, nullptr};
std::string run_status;

namespace {

constexpr std::string_view kTraceFile = "Dev_Rfc.Trc";

void print_processing_and_executing_lines() {
  print_status_line();  // the start line
  const std::string time = local_time_hms();
  status_line = "* " + time + " " + profile_name + ", " + system_profile.hostname + ", " +
                system_profile.destination + ", " + system_profile.sysnr + ", " +
                system_profile.client + " State=Processing";
  print_status_line();
  status_line = "* " + time + " " + std::string(kProgramName) + " - " +
                parameters_shown(param_text) + " State=Executing";
  print_status_line();
}

void print_end_line() {
  status_line =
      "\n* " + local_time_hms() + " SAP " + std::string(kProgramName) + " now processed...";
  print_status_line();
}

void close_connection() {
  if (rfc_handle == 0) return;
  RfcClose(rfc_handle);
  rfc_handle = 0;
}

// The failure text in output_buffer, with the trace verdict, as the error document.
void build_failure_document() {
  append_trace_error();
  const std::string message = output_buffer;
  build_error_document(message);
}

}  // namespace

std::string parameters_shown(std::string_view text) {
  std::string shown(text.substr(0, text.find('#')));
  shown = shown.substr(0, shown.find('@'));
  if (shown == "(Parameters " || shown == "(No ") shown.clear();
  if (shown.empty()) shown = "(No Parameters)";
  return shown;
}

void fail_step() {
  build_failure_document();
  write_stdout(output_buffer);
  close_connection();
  end_process(2);
}

void run_single_system() {
  trace_line(0, "program started", program_path);
  rfc_env.error_handler = rfc_error_handler;
  rfc_env.allocator = nullptr;
  RfcEnvironment(&rfc_env);
  trace_line(static_cast<long>(rfc_handle), "RfcEnvironment called", "");

  output_buffer.clear();
  run_status = "ERR";
  if (verbose_mode) print_processing_and_executing_lines();

  rfc_handle = open_rfc_connection();
  if (rfc_handle == 0) {
    exit_with_error("Error 1011: RFC-Open for " + system_profile.destination + " failed !");
  }

  run_status = "ERR";
  xmi_versions_check(rfc_handle);
  if (run_status == "ERR") fail_step();

  xmi_interface = "XMB";
  xmi_version = xmb_version;

  run_status = "ERR";
  xmi_logon(rfc_handle);
  if (run_status == "ERR") fail_step();

  run_status = "ERR";
  wp_usage_report(rfc_handle);
  if (run_status == "ERR") fail_step();

  // The result document stays apart; the logoff collects its own failure text.
  const std::string document = output_buffer;
  output_buffer.clear();
  run_status = "ERR";
  xmi_logoff(rfc_handle);
  close_connection();

  if (run_status == "OK") {
    write_stdout(document);
    remove_file(kTraceFile);
    if (verbose_mode) print_end_line();
    end_process(0);
  }
  build_failure_document();
  write_stdout(output_buffer);
  end_process(2);
}
