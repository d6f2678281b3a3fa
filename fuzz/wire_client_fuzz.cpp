// Fuzz target: the frames a client reads from its partner, as the RFC library
// stand-in takes them: frame after frame from one byte stream, each decoded
// as its type. A frame that decodes is written back to the very same bytes
// (one encoding per frame), and the rows of an answer go into an internal
// table within its bounds.
#include "fuzz/fuzz_support.h"
#include "sim/rfclib/tables.h"
#include "sim/wire/wire.h"

namespace standin {

namespace {

template <typename Frame>
void check_round_trip(std::string_view payload, std::string_view bytes) {
  Frame frame;
  if (!wire::decode(payload, frame)) return;
  std::string again;
  if (!wire::append_frame(frame, again)) rule_broken("a decoded frame that cannot be written");
  if (again != bytes) rule_broken("a decoded frame written back differently");
}

void fill_table(std::string_view payload) {
  wire::CallAnswer answer;
  if (!wire::decode(payload, answer)) return;
  for (const wire::TableRows& rows : answer.tables) {
    Table* table = it_create("WPLIST", 173);
    if (table == nullptr) rule_broken("ItCreate failed");
    const bool taken = table_append_rows(table, rows.rows, rows.row_length, rows.row_count);
    const unsigned count = table_row_count(table);
    if (taken && count != rows.row_count) rule_broken("rows taken but not all counted");
    if (!taken && count != 0) rule_broken("rows refused but the table changed");
    for (unsigned line = 1; line <= count; ++line) {
      if (it_get_line(table, line) == nullptr) rule_broken("a counted row that is not there");
    }
    if (it_get_line(table, count + 1) != nullptr) rule_broken("a row beyond the count");
    it_delete(table);
  }
}

}  // namespace

}  // namespace standin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  standin::set_library_faults({});
  std::string_view stream = as_text(data, size);
  for (;;) {
    wire::FrameView view;
    if (wire::peek_frame(stream, view) != wire::FrameStatus::complete) return 0;
    if (view.size > stream.size() || view.payload.size() + 5 != view.size) {
      rule_broken("a frame view beyond its buffer");
    }
    const std::string_view bytes = stream.substr(0, view.size);
    switch (view.type) {
      case wire::FrameType::hello:
        standin::check_round_trip<wire::Hello>(view.payload, bytes);
        break;
      case wire::FrameType::open_reply:
        standin::check_round_trip<wire::OpenReply>(view.payload, bytes);
        break;
      case wire::FrameType::accept:
        standin::check_round_trip<wire::CallAccept>(view.payload, bytes);
        break;
      case wire::FrameType::answer:
        standin::check_round_trip<wire::CallAnswer>(view.payload, bytes);
        standin::fill_table(view.payload);
        break;
      case wire::FrameType::description:
        standin::check_round_trip<wire::FunctionDescription>(view.payload, bytes);
        break;
      case wire::FrameType::close:
        (void)wire::decode_close(view.payload);
        break;
      default:
        break;  // a client never reads the other frames; it takes them as broken
    }
    stream.remove_prefix(view.size);
  }
}
