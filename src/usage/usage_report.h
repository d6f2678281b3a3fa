// The usage tally and report: the work processes counted by class, in use
// and per client, reported as the result document of a single-system run or
// as the one item channel of a multi-system run.
#ifndef VELOTRIX_USAGE_USAGE_REPORT_H_
#define VELOTRIX_USAGE_USAGE_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/document.h"
#include "platform/status.h"
#include "rfc/connection.h"
#include "usage/wp_list.h"
#include "xmi/session.h"

namespace velotrix {

// The counts of one work-process class: client_busy <= busy <= total.
struct WpClassCount {
  std::uint32_t total = 0;        // rows of the class
  std::uint32_t busy = 0;         // rows with a user name
  std::uint32_t client_busy = 0;  // rows counted in busy that belong to the selected client
};

// What a run reports of the tally: usage in percent ("PERCENT"), and the
// counts of one client ("CLIENT=", up to three characters) beside them.
struct UsageOptions {
  bool percent = false;
  std::optional<std::string> client;
};

// Dialog, Batch, Enqueue, Update, Update2, Spool, Other: always in this order.
inline constexpr std::size_t kWpClasses = 7;
using WpCounts = std::array<WpClassCount, kWpClasses>;

// The class of a work-process type (three characters, any case); Other when
// it is none of the six codes.
std::size_t wp_class_of(std::string_view type);

// The fields of one work process the tally reads: WP_TYP, WP_MANDT, WP_BNAME.
struct WpFields {
  std::string_view type;
  std::string_view client;
  std::string_view user;
};

// Counts one work process. With a client selected, a process in use belongs
// to the client when the three characters of its WP_MANDT equal it.
void tally_wp_process(const WpFields& process, const std::optional<std::string>& client,
                      WpCounts* counts);

// The usage step: reads the work-process list for `user_name` and tallies
// it by the client. Success, or the failure text of the outcome.
StepResult read_wp_usage(Connection* connection, std::string_view user_name,
                         const XmiSession& session, const std::optional<std::string>& client,
                         WpCounts* counts);

// The single-system result: header, text line, the seven channels, footer.
void compose_usage_document(const WpCounts& counts, const UsageOptions& options,
                            std::string_view destination, Document* document);

// The item channel of one system of a multi-system run under `label`,
// when `item` names one of the seven channels; nothing otherwise.
void write_item_channel(const WpCounts& counts, const UsageOptions& options, std::string_view item,
                        std::string_view label, Document* document);

}  // namespace velotrix

#endif  // VELOTRIX_USAGE_USAGE_REPORT_H_
