#include "sim/sapsim/server.h"

#include <array>
#include <asio.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "sim/sapsim/modules.h"
#include "sim/sapsim/platform.h"

namespace sapsim {

namespace {

using asio::ip::tcp;

constexpr const char* kRejected = "Name or password is incorrect (repeat logon)";

// One client connection: frames in, frames out, the log lines of its events.
// It reads the next frame only when the previous one is answered, so a
// delayed answer holds up its own connection and no other.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const SystemScenario& system, EventLog& log)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), system_(system), log_(log) {}

  void start() {
    asio::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    process();
  }

 private:
  enum class Phase { hello, open, ready, done };

  void read_more() {
    if (reading_ || busy_ || closing_ || ended_) return;
    reading_ = true;
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_),
                            [self](const asio::error_code& ec, std::size_t n) {
                              self->reading_ = false;
                              if (ec) {
                                self->end();
                                return;
                              }
                              self->inbox_.append(self->chunk_.data(), n);
                              self->process();
                            });
  }

  // Takes whole frames from the inbox while nothing waits for a timer.
  void process() {
    while (!busy_ && !closing_ && !ended_) {
      wire::FrameView view;
      const wire::FrameStatus status = wire::peek_frame(inbox_, view);
      if (status == wire::FrameStatus::malformed) {
        end();
        return;
      }
      if (status == wire::FrameStatus::incomplete) break;
      const wire::FrameType type = view.type;
      const std::string payload(view.payload);
      inbox_.erase(0, view.size);
      if (!handle(type, payload)) {
        end();
        return;
      }
    }
    read_more();
  }

  bool handle(wire::FrameType type, const std::string& payload) {
    switch (phase_) {
      case Phase::hello: {
        wire::Hello hello;
        if (type != wire::FrameType::hello || !wire::decode(payload, hello)) return false;
        if (hello.version != wire::kVersion) return false;
        phase_ = Phase::open;
        return true;
      }
      case Phase::open: {
        wire::OpenRequest request;
        if (type != wire::FrameType::open_request || !wire::decode(payload, request)) return false;
        phase_ = Phase::done;
        handle_open(std::move(request));
        return true;
      }
      case Phase::ready: {
        if (type == wire::FrameType::close && wire::decode_close(payload)) {
          write_event(log_, close_event(system_.name));
          opened_ = false;  // closed by the client: no disconnect line
          return false;
        }
        if (type == wire::FrameType::describe) return handle_describe(payload);
        wire::CallRequest request;
        if (type != wire::FrameType::call || !wire::decode(payload, request)) return false;
        handle_call(std::move(request));
        return true;
      }
      case Phase::done:
        return false;
    }
    return false;
  }

  void handle_open(wire::OpenRequest request) {
    after(system_.open.delay_ms, [this, request = std::move(request)] { answer_open(request); });
  }

  void answer_open(const wire::OpenRequest& request) {
    const OpenDirective& d = system_.open;
    std::string reason;
    wire::Logon logon = check_logon(system_, request, reason);
    xmi_.user = request.user;
    opened_ = true;
    if (d.drop || d.garbage) {
      write_event(log_, open_event(system_.name, request, logon, d.drop ? "drop" : "garbage"));
      send_open_answer(d.drop ? std::string() : std::string(wire::garbage_bytes()), false);
      return;
    }
    wire::OpenReply reply;
    if (d.unreachable) {
      logon = wire::Logon::unreachable;
      reply.reason = unreachable_reason(system_.host, system_.port);
      reply.trace = wire::TraceMode::lines;
      reply.trace_lines = unreachable_block(system_.host, system_.port);
    } else if (d.reject) {
      logon = wire::Logon::rejected;
      reply.reason = d.reason.value_or(kRejected);
      if (d.trace_lines) {
        reply.trace = wire::TraceMode::lines;
        reply.trace_lines = *d.trace_lines;
      }
    } else {
      reply.reason = reason;
    }
    // Under logon_at_first_call an open that SAP's classic library makes
    // without checking the logon only connects: a logon the system refuses
    // fails the first call, and the open is answered as accepted.
    if (logon_waits_for_first_call(request, logon)) {
      refused_logon_ =
          wire::Outcome{1, std::string(), reply.reason, reply.trace, reply.trace_lines};
      reply = wire::OpenReply{};
    }
    reply.logon = refused_logon_ ? wire::Logon::ok : logon;
    if (reply.logon == wire::Logon::ok) {
      reply.library_faults = system_.library_faults;
      reply.system = system_.name;
      if (descriptions_for(request)) reply.descriptions = module_descriptions(system_, xmi_);
    }
    std::string out;
    wire::append_frame(wire::Hello{}, out);
    if (!wire::append_frame(reply, out)) {
      too_large("the open");
      return;
    }
    write_event(log_, open_event(system_.name, request, logon, ""));
    send_open_answer(std::move(out), reply.logon == wire::Logon::ok);
  }

  // SAP's classic library checks the logon at the first call for RfcOpen,
  // and for RfcOpenEx when its connect string says LCHECK=0; RfcOpenEx
  // checks it at the open by default, the NetWeaver library always.
  bool logon_waits_for_first_call(const wire::OpenRequest& request, wire::Logon logon) const {
    const bool refused = logon == wire::Logon::rejected || logon == wire::Logon::unknown_client;
    const bool checked_later = request.via == wire::OpenVia::rfc_open ||
                               (request.via == wire::OpenVia::rfc_open_ex && !request.logon_check);
    return refused && system_.logon_at_first_call && checked_later;
  }

  // The first call on a connection whose logon was refused: RfcCall fails
  // with the logon's reason, and the system ends the connection.
  void refuse_first_call(const wire::CallRequest& request) {
    const wire::Outcome outcome = *refused_logon_;
    refused_logon_.reset();
    std::string out;
    wire::append_frame(wire::CallAccept{outcome}, out);
    send(std::move(out));
    write_event(log_, call_event(system_.name, request, outcome, ""));
    end_after_writes();
  }

  // Sends the answer to the open, all at once or dribbled, and then serves
  // the connection (`serve`) or ends it.
  void send_open_answer(std::string bytes, bool serve) {
    const int pace_ms = system_.open.dribble_ms;
    if (pace_ms <= 0 || bytes.size() <= 1) {
      send(std::move(bytes));
      open_answered(serve);
      return;
    }
    send(bytes.substr(0, 1));
    after(pace_ms, [this, rest = bytes.substr(1), serve]() mutable {
      send_open_answer(std::move(rest), serve);
    });
  }

  void open_answered(bool serve) {
    if (serve) {
      phase_ = Phase::ready;
    } else {
      end_after_writes();
    }
  }

  // The NetWeaver library looks the functions up; the classic library needs
  // their descriptions only to convert rows the system lays out otherwise.
  bool descriptions_for(const wire::OpenRequest& request) const {
    return request.via == wire::OpenVia::rfc_open_connection || has_own_layouts(system_);
  }

  // A description goes out at once and is not logged: the log shows the
  // same calls whichever library the client uses.
  bool handle_describe(const std::string& payload) {
    wire::DescribeRequest request;
    if (!wire::decode(payload, request)) return false;
    std::string out;
    if (!wire::append_frame(describe_module(system_, xmi_, request.function), out)) {
      too_large("the description of " + request.function);
      return true;
    }
    send(std::move(out));
    return true;
  }

  void handle_call(wire::CallRequest request) {
    if (refused_logon_) {
      refuse_first_call(request);
      return;
    }
    CallPlan plan = plan_call(system_, xmi_, request);
    std::string accepted;  // the acceptance, when the answer meets the directive
    if (!plan.at_call) wire::append_frame(wire::CallAccept{}, accepted);
    if (!plan.at_call && plan.delay_ms > 0) {
      send(std::move(accepted));
      accepted.clear();
    }
    after(plan.delay_ms, [this, request = std::move(request), plan = std::move(plan),
                          accepted = std::move(accepted)]() mutable {
      deliver(request, plan, std::move(accepted));
    });
  }

  // Sends what the plan says after `before` (bytes not yet sent).
  void deliver(const wire::CallRequest& request, const CallPlan& plan, std::string before) {
    const wire::Outcome& outcome = plan.answer.outcome;
    if (plan.action != CallAction::answer) {
      const bool drop = plan.action == CallAction::drop;
      if (!drop) before.append(wire::garbage_bytes());
      send(std::move(before));
      write_event(log_, call_event(system_.name, request, outcome, drop ? "drop" : "garbage"));
      end_after_writes();
      return;
    }
    bool ok = true;
    if (plan.code_at_call) {
      ok = wire::append_frame(wire::CallAccept{outcome}, before);
    } else {
      if (plan.at_call) wire::append_frame(wire::CallAccept{}, before);
      ok = wire::append_frame(plan.answer, before);
    }
    if (!ok) {
      too_large(request.function);
      return;
    }
    send(std::move(before));
    write_event(log_, call_event(system_.name, request, outcome, ""));
  }

  void too_large(const std::string& what) {
    std::fprintf(stderr, "sapsim: the answer to %s on %s exceeds the frame limits\n", what.c_str(),
                 system_.name.c_str());
    end();
  }

  // Runs `then` now, or after `delay_ms` without taking frames meanwhile.
  template <typename F>
  void after(int delay_ms, F then) {
    if (delay_ms <= 0) {
      then();
      return;
    }
    busy_ = true;
    timer_.expires_after(std::chrono::milliseconds(delay_ms));
    auto self = shared_from_this();
    timer_.async_wait([self, then = std::move(then)](const asio::error_code& ec) mutable {
      self->busy_ = false;
      if (ec || self->ended_) return;
      then();
      self->process();
    });
  }

  void send(std::string bytes) {
    if (bytes.empty() || ended_) return;
    outbox_.push_back(std::move(bytes));
    write_next();
  }

  void write_next() {
    if (writing_ || outbox_.empty() || ended_) return;
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(outbox_.front()),
                      [self](const asio::error_code& ec, std::size_t) {
                        self->writing_ = false;
                        self->outbox_.pop_front();
                        if (ec) {
                          self->end();
                          return;
                        }
                        if (self->outbox_.empty() && self->closing_) {
                          self->end();
                          return;
                        }
                        self->write_next();
                      });
  }

  // Closes the connection once everything queued has been written. The
  // disconnect is logged now, so that it comes before anything the client
  // does after reading the last frame.
  void end_after_writes() {
    if (opened_) write_event(log_, disconnect_event(system_.name));
    opened_ = false;
    closing_ = true;
    phase_ = Phase::done;
    if (!writing_ && outbox_.empty()) end();
  }

  void end() {
    if (ended_) return;
    ended_ = true;
    phase_ = Phase::done;
    if (opened_) write_event(log_, disconnect_event(system_.name));
    asio::error_code ec;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  const SystemScenario& system_;
  EventLog& log_;
  std::array<char, 16384> chunk_{};
  std::string inbox_;
  std::deque<std::string> outbox_;
  Phase phase_ = Phase::hello;
  XmiState xmi_;
  std::optional<wire::Outcome> refused_logon_;  // a logon that waits for the first call
  bool reading_ = false;
  bool writing_ = false;
  bool busy_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool opened_ = false;  // an open line was logged and no close line yet
};

// Accepts the connections of one system's endpoint.
class Listener {
 public:
  Listener(asio::io_context& io, const SystemScenario& system, EventLog& log)
      : acceptor_(io), retry_(io), system_(system), log_(log) {}

  bool listen(std::string& error) {
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(system_.host, ec);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(system_.port));
    if (!ec) acceptor_.open(endpoint.protocol(), ec);
    if (!ec) set_listen_address_option(acceptor_, ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      error = "cannot listen on " + system_.host + ":" + std::to_string(system_.port) + " (" +
              system_.name + "): " + ec.message();
      return false;
    }
    accept_next();
    return true;
  }

 private:
  void accept_next() {
    acceptor_.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {  // out of descriptors, say: try again shortly
        retry_.expires_after(std::chrono::milliseconds(20));
        retry_.async_wait([this](const asio::error_code& e) {
          if (!e) accept_next();
        });
        return;
      }
      std::make_shared<Session>(std::move(socket), system_, log_)->start();
      accept_next();
    });
  }

  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  const SystemScenario& system_;
  EventLog& log_;
};

}  // namespace

int run_server(const Scenario& scenario, EventLog& log) {
  ignore_broken_pipes();
  asio::io_context io(1);
  std::list<Listener> listeners;
  for (const SystemScenario& system : scenario.systems) {
    std::string error;
    if (!listeners.emplace_back(io, system, log).listen(error)) {
      std::fprintf(stderr, "sapsim: %s\n", error.c_str());
      return 2;
    }
  }
  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](const asio::error_code&, int) { io.stop(); });
  std::fputs("sapsim ready\n", stdout);
  std::fflush(stdout);
  io.run();
  return 0;
}

}  // namespace sapsim
