// Fuzz target: the frames sapsim reads from a client, frame after frame from
// one byte stream: each decoded as its type and, when it decodes, written
// back to the very same bytes; an open is checked against the system's
// accounts, a call is planned and answered as the simulated system does, and
// the log lines made of them stay plain ASCII and never depend on a password.
#include "fuzz/fuzz_support.h"
#include "sim/sapsim/event_log.h"
#include "sim/sapsim/modules.h"
#include "sim/wire/wire.h"

namespace sapsim {

namespace {

template <typename Frame>
bool decoded_round_trip(std::string_view payload, std::string_view bytes, Frame& frame) {
  if (!wire::decode(payload, frame)) return false;
  std::string again;
  if (!wire::append_frame(frame, again)) rule_broken("a decoded frame that cannot be written");
  if (again != bytes) rule_broken("a decoded frame written back differently");
  return true;
}

void check_log_line(const std::string& line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) rule_broken("a log line that is not plain ASCII", line);
  }
  if (line.empty() || line.front() != '{' || line.back() != '}') rule_broken("a log line", line);
}

SystemScenario make_system() {
  SystemScenario system;
  system.name = "FUZ";
  system.host = "127.0.0.1";
  system.port = 3300;
  system.accounts = std::vector<Account>{{"100", "MONITOR", "Secret1"}};
  system.versions = {{"XMB", "0.1"}, {"XAL", "1.0"}};
  system.work_processes = {fixed_width("DIA", kWpRowLength), fixed_width("BTC", kWpRowLength)};
  return system;
}

// Each frame of the stream as sapsim reads it.
int read_frames(std::string_view stream) {
  static const SystemScenario system = make_system();
  XmiState state;
  for (;;) {
    wire::FrameView view;
    if (wire::peek_frame(stream, view) != wire::FrameStatus::complete) return 0;
    const std::string_view bytes = stream.substr(0, view.size);
    switch (view.type) {
      case wire::FrameType::hello: {
        wire::Hello hello;
        decoded_round_trip(view.payload, bytes, hello);
        break;
      }
      case wire::FrameType::open_request: {
        wire::OpenRequest request;
        if (!decoded_round_trip(view.payload, bytes, request)) break;
        std::string reason;
        const wire::Logon logon = check_logon(system, request, reason);
        if (logon != wire::Logon::ok && reason.empty()) rule_broken("a refusal without reason");
        const std::string line = open_event(system.name, request, logon, "");
        check_log_line(line);
        // The log shows the password's length only: another password of the
        // same length gives the same line.
        wire::OpenRequest other = request;
        other.password.assign(request.password.size(), 'x');
        if (open_event(system.name, other, logon, "") != line) {
          rule_broken("the open's log line depends on the password", line);
        }
        break;
      }
      case wire::FrameType::call: {
        wire::CallRequest request;
        if (!decoded_round_trip(view.payload, bytes, request)) break;
        const CallPlan plan = plan_call(system, state, request);
        std::string out;
        (void)wire::append_frame(wire::CallAccept{plan.answer.outcome}, out);
        (void)wire::append_frame(plan.answer, out);
        check_log_line(call_event(system.name, request, plan.answer.outcome, ""));
        break;
      }
      case wire::FrameType::describe: {
        wire::DescribeRequest request;
        if (!decoded_round_trip(view.payload, bytes, request)) break;
        std::string out;
        if (!wire::append_frame(describe_module(request.function), out)) {
          rule_broken("a description that cannot be written", request.function);
        }
        break;
      }
      case wire::FrameType::close:
        (void)wire::decode_close(view.payload);
        check_log_line(close_event(system.name));
        break;
      default:
        break;  // a server never reads the other frames; it ends the connection
    }
    stream.remove_prefix(view.size);
  }
}

}  // namespace

}  // namespace sapsim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sapsim::read_frames(as_text(data, size));
}
