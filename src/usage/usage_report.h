// The usage tally and report: the work processes counted by class, in use
// and per client, reported as the result document of a single-system run or
// as the one item channel of a multi-system run.
#ifndef VELOTRIX_USAGE_USAGE_REPORT_H_
#define VELOTRIX_USAGE_USAGE_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/parameters.h"
#include "config/system_profile.h"
#include "diag/trace_report.h"
#include "output/document.h"
#include "platform/status.h"
#include "rfc/rfc_library.h"
#include "usage/wp_list.h"
#include "xmi/session.h"

namespace velotrix {

// The counts of one work-process class: client_busy <= busy <= total.
struct WpClassCount {
  std::uint32_t total = 0;        // rows of the class
  std::uint32_t busy = 0;         // rows with a user name
  std::uint32_t client_busy = 0;  // rows counted in busy that belong to the selected client
};

// Dialog, Batch, Enqueue, Update, Update2, Spool, Other: always in this order.
inline constexpr std::size_t kWpClasses = 7;
using WpCounts = std::array<WpClassCount, kWpClasses>;

// The class of a work-process type (three characters, any case); Other when
// it is none of the six codes.
std::size_t wp_class_of(std::string_view type);

// Counts one WPLISTNMS row. With `client_selected` ("CLIENT=" in the
// parameters) a row in use belongs to the client when the three characters
// of WP_MANDT equal `client`.
void tally_wp_row(std::string_view row, bool client_selected, std::string_view client,
                  WpCounts* counts);

// The usage step: reads the work-process list and tallies it by the
// parameters' client. Success, or the failure text of the code.
Status read_wp_usage(RfcLibrary* library, RfcHandle handle, TraceLog* log, WpListTypes* types,
                     const SystemProfile& profile, const XmiSession& session,
                     const Parameters& parameters, WpCounts* counts);

// The single-system result: header, text line, the seven channels, footer.
void compose_usage_document(const WpCounts& counts, const Parameters& parameters,
                            std::string_view destination, Document* document);

// The item channel of one system of a multi-system run under `label`,
// when `item` names one of the seven channels; nothing otherwise.
void write_item_channel(const WpCounts& counts, const Parameters& parameters, std::string_view item,
                        std::string_view label, Document* document);

}  // namespace velotrix

#endif  // VELOTRIX_USAGE_USAGE_REPORT_H_
