#include "usage/usage_report.h"

#include <string>

#include "platform/text.h"
#include "rfc/call_values.h"
#include "rfc/error_handler.h"

namespace velotrix {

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
std::string_view field_of(std::string_view row, RowField field) {
  if (field.offset >= row.size()) return {};
  return row.substr(field.offset, field.length);
}

// busy x 100 / total, the remainder dropped; 0 when nothing is in use.
std::uint64_t usage_percent(const WpClassCount& count) {
  if (count.busy == 0) return 0;
  return static_cast<std::uint64_t>(count.busy) * 100 / count.total;
}

// The value of a class's channel, by the parameters.
std::string channel_value(const WpClassCount& count, const Parameters& parameters) {
  if (parameters.percent) return std::to_string(usage_percent(count));
  return std::to_string(parameters.client_given ? count.client_busy : count.busy);
}

std::string_view channel_name(std::size_t class_index, const Parameters& parameters) {
  return parameters.percent ? kClasses[class_index].usage_channel
                            : kClasses[class_index].used_channel;
}

std::string_view channel_unit(const Parameters& parameters) {
  return parameters.percent ? "PerCent" : "";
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

void append_counts_line(const WpCounts& counts, const Parameters& parameters, Document* document) {
  if (parameters.client_filter.empty()) {
    document->append_fixed(") Work-Processes: ");
  } else {
    document->append_fixed(") Work-Procs Client[");
    document->append_text(parameters.client_filter);
    document->append_fixed("]: ");
  }
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (counts[i].total == 0) continue;
    std::string item(kClasses[i].lead_in);
    if (parameters.client_given) item += std::to_string(counts[i].client_busy) + "/";
    item += std::to_string(counts[i].busy) + "/" + std::to_string(counts[i].total);
    document->append_fixed(item);
  }
}

Status failure_of(const CallOutcome& outcome, const XmiSession& session) {
  switch (outcome.code()) {
    case kRfcFailure:
      return Status::Error("RFC Failure raised...");
    case kRfcException:
      return Status::Error("Exception.: " + session.interface_name + " - " + outcome.exception);
    case kRfcSystemException:
      return Status::Error("System exception raised...");
    default:
      return Status::Error("Other Failure raised...");
  }
}

WpCounts tally_wp_list(RfcLibrary* library, ItHandle wp_list, const Parameters& parameters) {
  WpCounts counts{};
  for (unsigned row_number = 1; row_number <= library->ItFill(wp_list); ++row_number) {
    const void* row = library->ItGetLine(wp_list, row_number);
    if (row == nullptr) rfc_error_handler("ItGetLine WP_LIST_NAMES");
    tally_wp_row(std::string_view(static_cast<const char*>(row), kWpListRowLength),
                 parameters.client_given, parameters.client_filter, &counts);
  }
  return counts;
}

}  // namespace

std::size_t wp_class_of(std::string_view type) {
  const std::string upper = upper_ascii(type.substr(0, kWpTypField.length));
  for (std::size_t i = 0; i < kOtherClass; ++i) {
    if (upper == kClasses[i].code) return i;
  }
  return kOtherClass;
}

void tally_wp_row(std::string_view row, bool client_selected, std::string_view client,
                  WpCounts* counts) {
  const bool of_client = client_selected && field_of(row, kWpMandtField) == client;
  std::string_view user = field_of(row, kWpBnameField);
  while (!user.empty() && user.back() == ' ') user.remove_suffix(1);

  WpClassCount& count = (*counts)[wp_class_of(field_of(row, kWpTypField))];
  ++count.total;
  if (user.empty()) return;
  ++count.busy;
  if (of_client) ++count.client_busy;
}

void compose_usage_document(const WpCounts& counts, const Parameters& parameters,
                            std::string_view destination, Document* document) {
  document->header();
  document->text_open();
  document->append_fixed("(");
  document->append_text(destination);
  if (parameters.percent) {
    append_percent_line(counts, document);
  } else {
    append_counts_line(counts, parameters, document);
  }
  document->text_close();
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    document->write_channel("", channel_name(i, parameters), channel_value(counts[i], parameters),
                            channel_unit(parameters));
  }
  document->footer();
}

void write_item_channel(const WpCounts& counts, const Parameters& parameters, std::string_view item,
                        std::string_view label, Document* document) {
  for (std::size_t i = 0; i < kWpClasses; ++i) {
    if (channel_name(i, parameters) != item) continue;
    document->write_channel(label, label, channel_value(counts[i], parameters),
                            channel_unit(parameters));
    return;
  }
}

Status read_wp_usage(RfcLibrary* library, RfcHandle handle, TraceLog* log, WpListTypes* types,
                     const SystemProfile& profile, const XmiSession& session,
                     const Parameters& parameters, WpCounts* counts) {
  std::string user_name = blank_filled(profile.user, kUserNameWidth);
  std::string rfc_dest(kRfcDestWidth, ' ');
  std::int32_t entries = 0;

  ItHandle server_list = library->ItCreate("SRV_LIST_NUMBERS", kSrvListRowLength, 0, 0);
  if (server_list == nullptr) rfc_error_handler("ItCreate SRV_LIST_NUMBERS");
  ItHandle wp_list = library->ItCreate("WP_LIST_NAMES", kWpListRowLength, 0, 0);
  if (wp_list == nullptr) rfc_error_handler("ItCreate WP_LIST_NAMES");

  const CallOutcome outcome = sxmi_xmb_wp_list_read(library, handle, log, types, &user_name,
                                                    &rfc_dest, &entries, server_list, wp_list);
  const Status read = outcome.code() == kRfcOk ? Status::Ok() : failure_of(outcome, session);
  if (read.ok()) *counts = tally_wp_list(library, wp_list, parameters);

  if (library->ItDelete(server_list) != 0) rfc_error_handler("ItDelete SRV_LIST_NUMBERS");
  if (library->ItDelete(wp_list) != 0) rfc_error_handler("ItDelete WP_LIST_NAMES");
  return read;
}

}  // namespace velotrix
