#include "sim/sapsim/event_log.h"

namespace sapsim {

namespace {

const char* logon_text(wire::Logon logon) {
  switch (logon) {
    case wire::Logon::ok:
      return "ok";
    case wire::Logon::rejected:
      return "rejected";
    case wire::Logon::unknown_client:
      return "unknown_client";
    case wire::Logon::unreachable:
      return "unreachable";
  }
  return "ok";
}

const char* via_text(wire::OpenVia via) {
  switch (via) {
    case wire::OpenVia::rfc_open:
      return "RfcOpen";
    case wire::OpenVia::rfc_open_ex:
      return "RfcOpenEx";
    case wire::OpenVia::rfc_open_connection:
      return "RfcOpenConnection";
  }
  return "RfcOpen";
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// ,"drop":true or ,"garbage":true when that was done instead of an answer.
std::string instead(std::string_view done_instead) {
  if (done_instead.empty()) return std::string();
  std::string out = ",";  // appended, not "," + ...: GCC 12 warns wrongly of an overlap there
  out += json_text(done_instead);
  out += ":true";
  return out;
}

}  // namespace

std::string json_text(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b >= 0x20 && b <= 0x7E) {
      out.push_back(c);
    } else {
      out += "\\u00";
      out.push_back(kDigits[b >> 4]);
      out.push_back(kDigits[b & 15]);
    }
  }
  out.push_back('"');
  return out;
}

std::string open_event(std::string_view system, const wire::OpenRequest& request, wire::Logon logon,
                       std::string_view done_instead) {
  return "{\"event\":\"open\",\"system\":" + json_text(system) + ",\"via\":\"" +
         via_text(request.via) + "\",\"client\":" + json_text(request.client) +
         ",\"user\":" + json_text(request.user) + ",\"language\":" + json_text(request.language) +
         ",\"password_length\":" + std::to_string(request.password.size()) + ",\"logon\":\"" +
         logon_text(logon) + "\"" + instead(done_instead) + "}";
}

std::string call_event(std::string_view system, const wire::CallRequest& request,
                       const wire::Outcome& outcome, std::string_view done_instead) {
  std::string line = "{\"event\":\"call\",\"system\":" + json_text(system) +
                     ",\"function\":" + json_text(request.function) + ",\"exporting\":{";
  for (std::size_t i = 0; i < request.exporting.size(); ++i) {
    const wire::Value& v = request.exporting[i];
    if (i > 0) line += ",";
    line += json_text(v.name) + ":";
    if (v.kind == wire::ValueKind::integer) {
      line += std::to_string(v.integer);
    } else if (v.kind == wire::ValueKind::bytes) {
      line += '"';
      line += hex(v.bytes);
      line += '"';
    } else {
      line += json_text(v.bytes);
    }
  }
  line += "},\"tables\":{";
  for (std::size_t i = 0; i < request.tables.size(); ++i) {
    if (i > 0) line += ",";
    line += json_text(request.tables[i].name) + ":" + std::to_string(request.tables[i].row_count);
  }
  line += "},\"rc\":" + std::to_string(outcome.rc) +
          ",\"exception\":" + json_text(outcome.exception) + instead(done_instead) + "}";
  return line;
}

std::string close_event(std::string_view system) {
  return "{\"event\":\"close\",\"system\":" + json_text(system) + "}";
}

std::string disconnect_event(std::string_view system) {
  return "{\"event\":\"disconnect\",\"system\":" + json_text(system) + "}";
}

bool open_event_log(const char* path, EventLog& log) {
  log.file = std::fopen(path, "ab");
  return log.file != nullptr;
}

void write_event(EventLog& log, const std::string& line) {
  if (log.file == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), log.file);
  std::fputc('\n', log.file);
  std::fflush(log.file);
}

}  // namespace sapsim
