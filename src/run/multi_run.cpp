#include "run/multi_run.h"

#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file.h"
#include "rfc/connection.h"
#include "rfc/error_handler.h"
#include "rfc/rfc_library.h"
#include "run/command_line.h"
#include "run/single_run.h"
#include "usage/usage_report.h"
#include "xmi/logon.h"
#include "xmi/versions.h"

std::string system_label;
bool item_found = false;

namespace {

unsigned system_count = 0;
unsigned processed_count = 0;
unsigned failed_count = 0;
bool system_failed = false;

// The parameters as the executing line shows them: colons as blanks, cut
// before the first " @".
std::string parameters_shown() {
  std::string shown = param_text;
  for (char& c : shown) {
    if (c == ':') c = ' ';
  }
  const std::size_t marker = shown.find(" @");
  if (marker != std::string::npos) shown.resize(marker);
  return shown;
}

// Takes the next entry from the front of server_listing: the text before its
// first "#", or the whole rest when it holds none.
std::string take_entry() {
  const std::size_t hash = server_listing.find('#');
  std::string entry = server_listing.substr(0, hash);
  server_listing.erase(0, hash == std::string::npos ? std::string::npos : hash + 1);
  return entry;
}

std::string label_for(const std::string& entry) {
  switch (item_mode) {
    case '2':
      // An entry shorter than its four-character extension has no name part.
      return entry.size() >= 4 ? entry.substr(0, entry.size() - 4) : std::string();
    case '3':
      return system_profile.hostname;
    case '4':
      return system_profile.destination;
    default:
      return entry;
  }
}

// One remote step: run_status "ERR" before it; still "ERR" after it marks the
// system as failed.
void remote_step(int (*step)(RfcHandle)) {
  if (system_failed) return;
  run_status = "ERR";
  step(rfc_handle);
  if (run_status == "ERR") system_failed = true;
}

int logon_step(RfcHandle handle) {
  xmi_interface = "XMB";
  xmi_version = xmb_version;
  return xmi_logon(handle);
}

void visit_system(const std::string& entry) {
  InputFile file;
  if (!open_input(sensor_dir + entry, &file)) return;  // counted in NoSystems only

  system_failed = read_system_profile(&file, entry, ProfileRun::kMultiSystem);
  close_input(&file);
  system_label = label_for(entry);

  const std::string started = local_time_hms();
  std::string system_text;
  if (verbose_mode) {
    system_text = "* " + started + " " + entry + ", " + system_profile.hostname + ", " +
                  system_profile.destination + ", " + system_profile.sysnr + ", " +
                  system_profile.client;
  }

  rfc_env.error_handler = rfc_error_handler;
  rfc_env.allocator = nullptr;
  RfcEnvironment(&rfc_env);
  output_buffer.clear();
  run_status = "ERR";

  // The connection is opened even for a faulty profile, as every system's is.
  rfc_handle = open_rfc_connection();
  if (rfc_handle == 0) system_failed = true;
  remote_step(xmi_versions_check);
  remote_step(logon_step);
  remote_step(wp_usage_report);
  remote_step(xmi_logoff);
  if (rfc_handle != 0) {
    RfcClose(rfc_handle);
    rfc_handle = 0;
  }

  const bool processed = !system_failed && run_status == "OK" && item_found;
  if (processed) {
    ++processed_count;
  } else {
    ++failed_count;
  }
  if (verbose_mode) {
    status_line = system_text + " State=" + (processed ? "Processed" : "Rfc Failure");
    write_stdout("\n");
    print_status_line();
  }
}

}  // namespace

void run_multi_system() {
  param_upper = upper_ascii(param_text);
  client_filter = client_filter_of(param_upper);
  if (verbose_mode) print_status_line();  // the start line
  if (verbose_mode) {
    status_line = "* " + std::string(kProgramName) + " " + parameters_shown() + " State=Executing";
    print_status_line();
  }

  doc_header();
  write_stdout(output_buffer);
  write_stdout("\n");
  output_buffer.clear();

  while (!server_listing.empty()) {
    item_found = false;
    const std::string entry = take_entry();
    ++system_count;
    visit_system(entry);
  }

  output_buffer.clear();
  doc_text_open();
  append_text("(***) " + item_ident + ": NoSystems=" + std::to_string(system_count) +
              ", Processed=" + std::to_string(processed_count) +
              ", Failed=" + std::to_string(failed_count));
  doc_text_close();
  doc_footer();
  write_stdout(output_buffer);
  write_stdout("\n");

  const std::string ended = local_time_hms();
  if (verbose_mode) {
    status_line = "\n* " + ended + " SAP " + std::string(kProgramName) + " now processed...";
    print_status_line();
  }
  end_process(0);
}
