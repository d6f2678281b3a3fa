#include "usage/usage_report.h"

#include <string>

#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "config/system_profile.h"
#include "output/channel.h"
#include "output/document.h"
#include "platform/console.h"
#include "rfc/call_values.h"
#include "rfc/error_handler.h"
#include "run/command_line.h"
#include "run/multi_run.h"
#include "run/single_run.h"
#include "usage/wp_list.h"
#include "xmi/logon.h"

namespace {

constexpr std::size_t kUserNameWidth = 16;
constexpr std::size_t kRfcDestWidth = 32;
constexpr std::size_t kOtherClass = kWpClasses - 1;

struct WpClass {
  std::string_view code;
  std::string_view lead_in;
  std::string_view usage_channel;
  std::string_view used_channel;
};

constexpr std::array<WpClass, kWpClasses> kClasses = {{
    {"DIA", "Dialog=", "Usage Dialog", "Used Dialog"},
    {"BTC", ", Batch=", "Usage Batch", "Used Batch"},
    {"ENQ", ", EnQueue=", "Usage Enqueue", "Used Enqueue"},
    {"UPD", ", Update=", "Usage Update", "Used Update"},
    {"UP2", ", Update2=", "Usage Update2", "Used Update2"},
    {"SPO", ", Spool=", "Usage Spool", "Used Spool"},
    {"", ", Other=", "Usage Other", "Used Other"},
}};

// A field of a row; shorter (or empty) when the row ends before it.
std::string_view row_field(std::string_view row, std::size_t offset, std::size_t length) {
  if (offset >= row.size()) return {};
  return row.substr(offset, length);
}

bool percent_requested() {
  return param_upper.find("PERCENT") != std::string::npos;
}
bool client_selected() {
  return param_upper.find("CLIENT=") != std::string::npos;
}

// busy x 100 / total, the remainder dropped; 0 when nothing is in use.
std::uint64_t usage_percent(const WpClassCount& count) {
  if (count.busy == 0) return 0;
  return static_cast<std::uint64_t>(count.busy) * 100 / count.total;
}

// The value and unit of a class's channel, by the parameters.
std::string channel_value(const WpClassCount& count) {
  if (percent_requested()) return std::to_string(usage_percent(count));
  return std::to_string(client_selected() ? count.client_busy : count.busy);
}

std::string_view channel_name(std::size_t class_index) {
  return percent_requested() ? kClasses[class_index].usage_channel
                             : kClasses[class_index].used_channel;
}

std::string_view channel_unit() {
  return percent_requested() ? "PerCent" : "";
}

void append_text_line(const WpCounts& counts) {
  output_buffer += "(";
  append_text(system_profile.destination);
  if (percent_requested()) {
    output_buffer += ") Work-Processes: ";
    for (std::size_t i = 0; i < kWpClasses; ++i) {
      if (counts[i].busy == 0) continue;
      output_buffer += kClasses[i].lead_in;
      output_buffer += std::to_string(usage_percent(counts[i]));
      output_buffer += "%";
    }
    return;
  }
  if (client_filter.empty()) {
    output_buffer += ") Work-Processes: ";
  } else {
    output_buffer += ") Work-Procs Client[";
    append_text(client_filter);
    output_buffer += "]: ";
  }
  const bool by_client = client_selected();
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (counts[i].total == 0) continue;
    output_buffer += kClasses[i].lead_in;
    if (by_client) {
      output_buffer += std::to_string(counts[i].client_busy);
      output_buffer += "/";
    }
    output_buffer += std::to_string(counts[i].busy);
    output_buffer += "/";
    output_buffer += std::to_string(counts[i].total);
  }
}

void append_failure_text(int code, const std::string& exception) {
  switch (code) {
    case kRfcFailure:
      output_buffer += "RFC Failure raised...";
      break;
    case kRfcException:
      output_buffer += "Exception.: " + xmi_interface + " - " + exception;
      break;
    case kRfcSystemException:
      output_buffer += "System exception raised...";
      break;
    default:
      output_buffer += "Other Failure raised...";
      break;
  }
}

WpCounts tally_wp_list(ItHandle wp_list) {
  WpCounts counts{};
  const bool by_client = client_selected();
  for (unsigned row_number = 1; row_number <= ItFill(wp_list); ++row_number) {
    const void* row = ItGetLine(wp_list, row_number);
    if (row == nullptr) rfc_error_handler("ItGetLine WP_LIST_NAMES");
    tally_wp_row(std::string_view(static_cast<const char*>(row), kWpListRowLength), by_client,
                 client_filter, &counts);
  }
  return counts;
}

}  // namespace

std::size_t wp_class_of(std::string_view type) {
  const std::string upper = upper_ascii(type.substr(0, 3));
  for (std::size_t i = 0; i < kOtherClass; ++i) {
    if (upper == kClasses[i].code) return i;
  }
  return kOtherClass;
}

void tally_wp_row(std::string_view row, bool client_selected, std::string_view client,
                  WpCounts* counts) {
  const bool of_client =
      client_selected && row_field(row, kWpMandtOffset, kWpMandtLength) == client;
  std::string_view user = row_field(row, kWpBnameOffset, kWpBnameLength);
  while (!user.empty() && user.back() == ' ') user.remove_suffix(1);

  WpClassCount& count = (*counts)[wp_class_of(row_field(row, kWpTypOffset, kWpTypLength))];
  ++count.total;
  if (user.empty()) return;
  ++count.busy;
  if (of_client) ++count.client_busy;
}

void compose_usage_document(const WpCounts& counts) {
  doc_header();
  doc_text_open();
  append_text_line(counts);
  doc_text_close();
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    write_channel("", channel_name(i), channel_value(counts[i]), channel_unit());
  }
  doc_footer();
}

void report_item_channel(const WpCounts& counts) {
  output_buffer.clear();
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (channel_name(i) != item_ident) continue;
    write_channel(system_label, system_label, channel_value(counts[i]), channel_unit());
    write_stdout(output_buffer);
    output_buffer.clear();
    return;
  }
}

int wp_usage_report(RfcHandle handle) {
  std::string user_name = blank_filled(system_profile.user, kUserNameWidth);
  std::string rfc_dest(kRfcDestWidth, ' ');
  std::int32_t entries = 0;

  ItHandle server_list = ItCreate("SRV_LIST_NUMBERS", kSrvListRowLength, 0, 0);
  if (server_list == nullptr) rfc_error_handler("ItCreate SRV_LIST_NUMBERS");
  ItHandle wp_list = ItCreate("WP_LIST_NAMES", kWpListRowLength, 0, 0);
  if (wp_list == nullptr) rfc_error_handler("ItCreate WP_LIST_NAMES");

  std::string exception;
  const int code = sxmi_xmb_wp_list_read(handle, &user_name, &rfc_dest, &entries, server_list,
                                         wp_list, &exception);
  if (code != kRfcOk) {
    append_failure_text(code, exception);
  } else {
    run_status = "OK";
    const WpCounts counts = tally_wp_list(wp_list);
    if (global_mode) {
      item_found = true;
      report_item_channel(counts);
    } else {
      compose_usage_document(counts);
    }
  }

  if (ItDelete(server_list) != 0) rfc_error_handler("ItDelete SRV_LIST_NUMBERS");
  if (ItDelete(wp_list) != 0) rfc_error_handler("ItDelete WP_LIST_NAMES");
  return code;
}
