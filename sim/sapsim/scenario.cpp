#include "sim/sapsim/scenario.h"

#include <asio/ip/address.hpp>
#include <nlohmann/json.hpp>
#include <set>

namespace sapsim {

using json = nlohmann::json;

namespace {

constexpr int kMaxDelayMs = 24 * 3600 * 1000;

// The first fault found, with the place where it was found.
struct Checker {
  std::string error;

  bool fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }
};

// A JSON string as 8-bit text: each character stands for the byte of the
// same value; a character above U+00FF has no byte.
bool to_bytes(const std::string& utf8, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    // Two-byte sequences cover U+0080..U+07FF; only C2 and C3 stay below U+0100.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size()) return false;
    const auto d = static_cast<unsigned char>(utf8[++i]);
    bytes.push_back(static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F)));
  }
  return true;
}

bool get_text(Checker& k, const json& v, const std::string& where, std::string& out) {
  if (!v.is_string()) return k.fail(where, "expected a string");
  if (!to_bytes(v.get<std::string>(), out)) return k.fail(where, "a character above U+00FF");
  return true;
}

bool get_bool(Checker& k, const json& v, const std::string& where, bool& out) {
  if (!v.is_boolean()) return k.fail(where, "expected true or false");
  out = v.get<bool>();
  return true;
}

bool get_int(Checker& k, const json& v, const std::string& where, long long low, long long high,
             long long& out) {
  if (!v.is_number_integer()) return k.fail(where, "expected a whole number");
  const bool is_unsigned = v.is_number_unsigned();
  if (is_unsigned && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
    return k.fail(where, "out of range");
  }
  out = is_unsigned ? static_cast<long long>(v.get<std::uint64_t>()) : v.get<long long>();
  if (out < low || out > high) return k.fail(where, "out of range");
  return true;
}

bool get_delay(Checker& k, const json& v, const std::string& where, int& out) {
  long long n = 0;
  if (!get_int(k, v, where, 0, kMaxDelayMs, n)) return false;
  out = static_cast<int>(n);
  return true;
}

bool get_lines(Checker& k, const json& v, const std::string& where, std::vector<std::string>& out) {
  if (!v.is_array()) return k.fail(where, "expected a list of strings");
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!get_text(k, v[i], where + "[" + std::to_string(i) + "]", out.emplace_back())) return false;
  }
  return true;
}

// The text of a directive's trace block: "reason" (one reason line) or
// "trace_lines" (lines of its own), never both.
bool get_trace_text(Checker& k, const json& v, const std::string& where,
                    std::optional<std::string>& reason,
                    std::optional<std::vector<std::string>>& trace_lines) {
  if (v.contains("reason") && v.contains("trace_lines")) {
    return k.fail(where, "\"reason\" and \"trace_lines\" exclude each other");
  }
  if (v.contains("reason") && !get_text(k, v["reason"], where + ".reason", reason.emplace())) {
    return false;
  }
  if (v.contains("trace_lines") &&
      !get_lines(k, v["trace_lines"], where + ".trace_lines", trace_lines.emplace())) {
    return false;
  }
  return true;
}

// Checks that an object has only the keys listed.
bool only_keys(Checker& k, const json& v, const std::string& where,
               std::initializer_list<const char*> keys) {
  if (!v.is_object()) return k.fail(where, "expected an object");
  for (const auto& item : v.items()) {
    bool known = false;
    for (const char* key : keys) known = known || item.key() == key;
    if (!known) return k.fail(where, "unknown key \"" + item.key() + "\"");
  }
  return true;
}

bool get_versions(Checker& k, const json& v, const std::string& where,
                  std::vector<VersionRow>& out) {
  if (!v.is_array()) return k.fail(where, "expected a list");
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!only_keys(k, v[i], at, {"interface", "version"})) return false;
    if (!v[i].contains("interface") || !v[i].contains("version")) {
      return k.fail(at, "needs \"interface\" and \"version\"");
    }
    VersionRow& row = out.emplace_back();
    if (!get_text(k, v[i]["interface"], at + ".interface", row.interface)) return false;
    if (!get_text(k, v[i]["version"], at + ".version", row.version)) return false;
  }
  return true;
}

bool get_accounts(Checker& k, const json& v, const std::string& where, std::vector<Account>& out) {
  if (!v.is_array()) return k.fail(where, "expected a list");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!only_keys(k, v[i], at, {"client", "user", "password"})) return false;
    if (!v[i].contains("client") || !v[i].contains("user") || !v[i].contains("password")) {
      return k.fail(at, "needs \"client\", \"user\" and \"password\"");
    }
    Account& a = out.emplace_back();
    if (!get_text(k, v[i]["client"], at + ".client", a.client)) return false;
    if (!get_text(k, v[i]["user"], at + ".user", a.user)) return false;
    if (!get_text(k, v[i]["password"], at + ".password", a.password)) return false;
  }
  return true;
}

const RowField* find_wp_field(const std::string& name) {
  for (const RowField& f : wp_fields()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

bool get_work_processes(Checker& k, const json& v, const std::string& where,
                        std::vector<std::string>& out) {
  if (!v.is_array()) return k.fail(where, "expected a list");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!v[i].is_object()) return k.fail(at, "expected an object");
    std::string row(kWpRowLength, ' ');
    long long count = 1;
    for (const auto& item : v[i].items()) {
      const std::string field_at = at + "." + item.key();
      if (item.key() == "count") {
        if (!get_int(k, item.value(), field_at, 0, 100000, count)) return false;
        continue;
      }
      const RowField* field = find_wp_field(item.key());
      if (field == nullptr) return k.fail(at, "unknown key \"" + item.key() + "\"");
      std::string value;
      if (!get_text(k, item.value(), field_at, value)) return false;
      row.replace(field->offset, field->length, fixed_width(value, field->length));
    }
    out.insert(out.end(), static_cast<std::size_t>(count), row);
  }
  return true;
}

bool get_open(Checker& k, const json& v, const std::string& where, OpenDirective& out) {
  if (!only_keys(
          k, v, where,
          {"delay_ms", "dribble_ms", "drop", "garbage", "reject", "reason", "trace_lines"})) {
    return false;
  }
  if (v.contains("delay_ms") && !get_delay(k, v["delay_ms"], where + ".delay_ms", out.delay_ms)) {
    return false;
  }
  if (v.contains("dribble_ms") &&
      !get_delay(k, v["dribble_ms"], where + ".dribble_ms", out.dribble_ms)) {
    return false;
  }
  if (v.contains("drop") && !get_bool(k, v["drop"], where + ".drop", out.drop)) return false;
  if (v.contains("garbage") && !get_bool(k, v["garbage"], where + ".garbage", out.garbage)) {
    return false;
  }
  if (v.contains("reject") && !get_bool(k, v["reject"], where + ".reject", out.reject))
    return false;
  if (!get_trace_text(k, v, where, out.reason, out.trace_lines)) return false;
  return true;
}

bool get_function(Checker& k, const std::string& name, const json& v, const std::string& where,
                  FunctionDirective& out) {
  if (!only_keys(k, v, where,
                 {"rc", "at", "exception", "reason", "trace_lines", "trace", "delay_ms", "drop",
                  "garbage", "rows"})) {
    return false;
  }
  long long rc = 0;
  if (v.contains("rc") && !get_int(k, v["rc"], where + ".rc", INT32_MIN, INT32_MAX, rc))
    return false;
  out.rc = static_cast<int>(rc);
  if (v.contains("at")) {
    std::string at;
    if (!get_text(k, v["at"], where + ".at", at)) return false;
    if (at != "call" && at != "receive")
      return k.fail(where + ".at", "expected \"call\" or \"receive\"");
    out.at_call = at == "call";
  }
  if (v.contains("exception")) {
    if (out.rc != 2 && out.rc != 3) return k.fail(where + ".exception", "needs \"rc\" 2 or 3");
    if (!get_text(k, v["exception"], where + ".exception", out.exception.emplace())) return false;
  }
  if (!get_trace_text(k, v, where, out.reason, out.trace_lines)) return false;
  if (v.contains("trace") && !get_bool(k, v["trace"], where + ".trace", out.trace)) return false;
  if (v.contains("delay_ms") && !get_delay(k, v["delay_ms"], where + ".delay_ms", out.delay_ms)) {
    return false;
  }
  if (v.contains("drop") && !get_bool(k, v["drop"], where + ".drop", out.drop)) return false;
  if (v.contains("garbage") && !get_bool(k, v["garbage"], where + ".garbage", out.garbage)) {
    return false;
  }
  if (v.contains("rows")) {
    if (name != "SXMI_VERSIONS_GET") return k.fail(where + ".rows", "only for SXMI_VERSIONS_GET");
    if (!get_versions(k, v["rows"], where + ".rows", out.rows.emplace())) return false;
  }
  return true;
}

bool valid_fault(const std::string& fault) {
  for (const char* op : {"ItCreate ", "ItGetLine ", "ItDelete ", "RfcInstallStructure "}) {
    const std::string_view prefix(op);
    if (fault.size() > prefix.size() && fault.compare(0, prefix.size(), prefix) == 0) {
      return fault.find(' ', prefix.size()) == std::string::npos;
    }
  }
  return fault == "RfcInstallStructure";
}

bool get_faults(Checker& k, const json& v, const std::string& where,
                std::vector<std::string>& out) {
  if (!get_lines(k, v, where, out)) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!valid_fault(out[i])) {
      return k.fail(where + "[" + std::to_string(i) + "]",
                    "expected \"ItCreate <table>\", \"ItGetLine <table>\", \"ItDelete <table>\", "
                    "\"RfcInstallStructure\" or \"RfcInstallStructure <structure>\"");
    }
  }
  return true;
}

bool get_endpoint(Checker& k, const json& v, const std::string& where, SystemScenario& s) {
  if (!v.contains("host")) return k.fail(where, "needs \"host\"");
  if (!get_text(k, v["host"], where + ".host", s.host)) return false;
  asio::error_code ec;
  const asio::ip::address address = asio::ip::make_address(s.host, ec);
  if (ec || !address.is_loopback()) return k.fail(where + ".host", "not a loopback address");
  const bool has_sysnr = v.contains("sysnr");
  if (has_sysnr == v.contains("port")) return k.fail(where, "needs either \"sysnr\" or \"port\"");
  if (has_sysnr) {
    std::string sysnr;
    if (!get_text(k, v["sysnr"], where + ".sysnr", sysnr)) return false;
    const bool digits = !sysnr.empty() && sysnr.size() <= 2 &&
                        sysnr.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return k.fail(where + ".sysnr", "expected one or two digits");
    s.port = 3300 + static_cast<unsigned>(std::stoi(sysnr));
    return true;
  }
  long long port = 0;
  if (!get_int(k, v["port"], where + ".port", 1, 65535, port)) return false;
  s.port = static_cast<unsigned>(port);
  return true;
}

bool get_system(Checker& k, const json& v, const std::string& where, SystemScenario& s) {
  if (!only_keys(k, v, where,
                 {"name", "host", "sysnr", "port", "accounts", "versions", "work_processes", "open",
                  "functions", "library_faults", "logon_at_first_call"})) {
    return false;
  }
  if (!v.contains("name")) return k.fail(where, "needs \"name\"");
  if (!get_text(k, v["name"], where + ".name", s.name)) return false;
  if (s.name.empty()) return k.fail(where + ".name", "empty");
  if (!get_endpoint(k, v, where, s)) return false;
  if (v.contains("accounts") &&
      !get_accounts(k, v["accounts"], where + ".accounts", s.accounts.emplace())) {
    return false;
  }
  s.versions = {{"XMB", "0.1"}};
  if (v.contains("versions") && !get_versions(k, v["versions"], where + ".versions", s.versions)) {
    return false;
  }
  if (v.contains("work_processes") &&
      !get_work_processes(k, v["work_processes"], where + ".work_processes", s.work_processes)) {
    return false;
  }
  if (v.contains("open") && !get_open(k, v["open"], where + ".open", s.open)) return false;
  if (v.contains("functions")) {
    const json& f = v["functions"];
    if (!f.is_object()) return k.fail(where + ".functions", "expected an object");
    for (const auto& item : f.items()) {
      std::string name;
      if (!to_bytes(item.key(), name))
        return k.fail(where + ".functions", "a character above U+00FF");
      if (!get_function(k, name, item.value(), where + ".functions." + item.key(),
                        s.functions[name])) {
        return false;
      }
    }
  }
  if (v.contains("logon_at_first_call") &&
      !get_bool(k, v["logon_at_first_call"], where + ".logon_at_first_call",
                s.logon_at_first_call)) {
    return false;
  }
  if (v.contains("library_faults") &&
      !get_faults(k, v["library_faults"], where + ".library_faults", s.library_faults)) {
    return false;
  }
  return true;
}

// Parses JSON, noting a key given twice in one object (which the library
// would otherwise settle silently).
bool parse_json(std::string_view text, json& document, Checker& k) {
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  json::parser_callback_t note_keys = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    if (event == json::parse_event_t::key && !open_objects.empty() &&
        !open_objects.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
      duplicate = parsed.get<std::string>();
    }
    return true;
  };
  document = json::parse(text.begin(), text.end(), note_keys, false);
  if (document.is_discarded()) return k.fail("scenario", "not valid JSON");
  if (!duplicate.empty()) return k.fail("scenario", "key \"" + duplicate + "\" given twice");
  return true;
}

}  // namespace

const std::vector<RowField>& wp_fields() {
  static const std::vector<RowField> fields = {
      {"WP_NO", 0, 2},         {"WP_TYP", 2, 3},      {"WP_PID", 5, 8},      {"WP_STATUS", 13, 7},
      {"WP_WAITING", 20, 5},   {"WP_SEM", 25, 2},     {"WP_RESTART", 27, 4}, {"WP_DUMPS", 31, 2},
      {"WP_CPU", 33, 8},       {"WP_ELTIME", 41, 6},  {"WP_MANDT", 47, 3},   {"WP_BNAME", 50, 12},
      {"WP_REPORT", 62, 8},    {"WP_ACTION", 70, 25}, {"WP_TABLE", 95, 10},  {"WP_SERVER", 105, 20},
      {"WP_WAITINF", 125, 40}, {"WP_WAITTIM", 165, 8}};
  return fields;
}

std::string fixed_width(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool parse_scenario(std::string_view text, Scenario& scenario, std::string& error) {
  Checker k;
  json document;
  scenario = Scenario{};
  bool ok = parse_json(text, document, k) && only_keys(k, document, "scenario", {"systems"});
  if (ok && !document.contains("systems")) ok = k.fail("scenario", "needs \"systems\"");
  if (ok && !document["systems"].is_array()) ok = k.fail("systems", "expected a list");
  for (std::size_t i = 0; ok && i < document["systems"].size(); ++i) {
    const std::string where = "systems[" + std::to_string(i) + "]";
    SystemScenario& s = scenario.systems.emplace_back();
    ok = get_system(k, document["systems"][i], where, s);
    for (std::size_t j = 0; ok && j < i; ++j) {
      const SystemScenario& other = scenario.systems[j];
      if (other.name == s.name) ok = k.fail(where + ".name", "\"" + s.name + "\" named twice");
      asio::error_code ec;
      if (ok && other.port == s.port &&
          asio::ip::make_address(other.host, ec) == asio::ip::make_address(s.host, ec)) {
        ok = k.fail(
            where, "endpoint " + s.host + ":" + std::to_string(s.port) + " taken by " + other.name);
      }
    }
  }
  error = k.error;
  return ok;
}

}  // namespace sapsim
