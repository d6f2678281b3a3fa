#include "usage/usage_report.h"

#include <string>

#include "platform/text.h"
#include "rfc/call_values.h"

namespace velotrix {

namespace {

constexpr std::size_t kOtherClass = kWpClasses - 1;

struct WpClass {
  std::string_view code;
  std::string_view other_code;  // a second name of the class, or empty
  std::string_view lead_in;
  std::string_view usage_channel;
  std::string_view used_channel;
};

constexpr std::array<WpClass, kWpClasses> kClasses = {{
    {"DIA", "", "Dialog=", "Usage Dialog", "Used Dialog"},
    // Current releases name background processes BGD; older ones, and
    // German logons, BTC.
    {"BTC", "BGD", ", Batch=", "Usage Batch", "Used Batch"},
    {"ENQ", "", ", EnQueue=", "Usage Enqueue", "Used Enqueue"},
    {"UPD", "", ", Update=", "Usage Update", "Used Update"},
    {"UP2", "", ", Update2=", "Usage Update2", "Used Update2"},
    {"SPO", "", ", Spool=", "Usage Spool", "Used Spool"},
    {"", "", ", Other=", "Usage Other", "Used Other"},
}};

// busy x 100 / total, the remainder dropped; 0 when nothing is in use.
std::uint64_t usage_percent(const WpClassCount& count) {
  if (count.busy == 0) return 0;
  return static_cast<std::uint64_t>(count.busy) * 100 / count.total;
}

// The value of a class's channel, by the options.
std::string channel_value(const WpClassCount& count, const UsageOptions& options) {
  if (options.percent) return std::to_string(usage_percent(count));
  return std::to_string(options.client ? count.client_busy : count.busy);
}

std::string_view channel_name(std::size_t class_index, const UsageOptions& options) {
  return options.percent ? kClasses[class_index].usage_channel : kClasses[class_index].used_channel;
}

std::string_view channel_unit(const UsageOptions& options) {
  return options.percent ? "PerCent" : "";
}

void append_percent_line(const WpCounts& counts, Document* document) {
  document->append_fixed(") Work-Processes: ");
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (counts[i].busy == 0) continue;
    document->append_fixed(kClasses[i].lead_in);
    document->append_fixed(std::to_string(usage_percent(counts[i])));
    document->append_fixed("%");
  }
}

void append_counts_line(const WpCounts& counts, const UsageOptions& options, Document* document) {
  if (!options.client || options.client->empty()) {
    document->append_fixed(") Work-Processes: ");
  } else {
    document->append_fixed(") Work-Procs Client[");
    document->append_text(*options.client);
    document->append_fixed("]: ");
  }
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (counts[i].total == 0) continue;
    std::string item(kClasses[i].lead_in);
    if (options.client) item += std::to_string(counts[i].client_busy) + "/";
    item += std::to_string(counts[i].busy) + "/" + std::to_string(counts[i].total);
    document->append_fixed(item);
  }
}

StepResult usage_result(const CallOutcome& outcome, const XmiSession& session) {
  const StepWording wording{
      Status::Error("RFC Failure raised..."),          ErrorCode::kUnnumbered,
      "Exception.: " + session.interface_name + " - ", Status::Error("System exception raised..."),
      Status::Error("Other Failure raised..."),
  };
  return step_result(outcome, wording);
}

}  // namespace

std::size_t wp_class_of(std::string_view type) {
  constexpr std::size_t kTypeWidth = 3;
  const std::string upper = upper_ascii(type.substr(0, kTypeWidth));
  for (std::size_t i = 0; i < kOtherClass; ++i) {
    if (upper == kClasses[i].code) return i;
    if (!kClasses[i].other_code.empty() && upper == kClasses[i].other_code) return i;
  }
  return kOtherClass;
}

void tally_wp_process(const WpFields& process, const std::optional<std::string>& client,
                      WpCounts* counts) {
  const bool of_client = client && process.client == *client;
  std::string_view user = process.user;
  while (!user.empty() && user.back() == ' ') user.remove_suffix(1);

  WpClassCount& count = (*counts)[wp_class_of(process.type)];
  ++count.total;
  if (user.empty()) return;
  ++count.busy;
  if (of_client) ++count.client_busy;
}

void compose_usage_document(const WpCounts& counts, const UsageOptions& options,
                            std::string_view destination, Document* document) {
  document->header();
  document->text_open();
  document->append_fixed("(");
  document->append_text(destination);
  if (options.percent) {
    append_percent_line(counts, document);
  } else {
    append_counts_line(counts, options, document);
  }
  document->text_close();
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    document->write_channel("", channel_name(i, options), channel_value(counts[i], options),
                            channel_unit(options));
  }
  document->footer();
}

void write_item_channel(const WpCounts& counts, const UsageOptions& options, std::string_view item,
                        std::string_view label, Document* document) {
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (channel_name(i, options) != item) continue;
    document->write_channel(label, label, channel_value(counts[i], options), channel_unit(options));
    return;
  }
}

StepResult read_wp_usage(Connection* connection, std::string_view user_name,
                         const XmiSession& session, const std::optional<std::string>& client,
                         WpCounts* counts) {
  FunctionCall call = sxmi_xmb_wp_list_read(user_name);
  StepResult result = usage_result(connection->call(call), session);
  if (!result.ok()) return result;
  const CallTable& processes = call.tables.back();
  const std::size_t type = processes.column("WP_TYP");
  const std::size_t client_column = processes.column("WP_MANDT");
  const std::size_t user = processes.column("WP_BNAME");
  WpCounts tally{};
  for (const CallRow& row : processes.rows) {
    tally_wp_process({row_value(row, type), row_value(row, client_column), row_value(row, user)},
                     client, &tally);
  }
  *counts = tally;
  return result;
}

}  // namespace velotrix
