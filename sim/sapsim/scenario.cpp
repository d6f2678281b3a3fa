/*
 * Turns the JSON text of a scenario into a Scenario, or into one message that names the place of
 * the first fault, and holds the tables of fields and parameters that these checks look things up
 * in. parse_scenario parses the text, hands each system to get_system, and compares it with the
 * systems before it. The getters below that share one Checker, take the path of their value for
 * messages, and return false to stop the whole parse. A system's functions must be read before its
 * work processes, whose fields depend on a layout given there. After a failure the output may be
 * partly filled.
 */
#include "sim/sapsim/scenario.h"

#include <asio/ip/address.hpp>
#include <nlohmann/json.hpp>
#include <set>

namespace sapsim {

using json = nlohmann::json;

namespace {

// One day, 86,400,000 ms, which fits an int; get_delay relies on that when it narrows the value.
constexpr int kMaxDelayMs = 24 * 3600 * 1000;
constexpr long long kMaxLayoutRowLength = 65536;  // the frames' limit of a row

// The first fault found, with the place where it was found.
struct Checker {
  std::string error;

  // Returns false in every case, so a getter can report and leave in one statement. Only the first
  // message is kept; a later one does not replace it.
  bool fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }
};

// A JSON string as 8-bit text: each character stands for the byte of the
// same value; a character above U+00FF has no byte.
bool to_bytes(const std::string& utf8, std::string& bytes) {
  // Emptied first, so earlier content does not survive. After a false return it holds the
  // characters converted up to the fault.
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
    // Joins the low five bits of the first byte with the low six of the second. The letter U+00FC
    // is stored as C3 BC: 03 shifted by six is C0, BC without its top bits is 3C, and together
    // they give the byte FC. The parser has already refused malformed UTF-8, so the second byte is
    // a proper continuation.
    bytes.push_back(static_cast<char>(((c & 0x1F) << 6) | (d & 0x3F)));
  }
  return true;
}

// Strings taken as values go through here, so lengths and offsets further down count bytes of the
// converted text, not bytes of UTF-8.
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
  // A number written with a fraction or an exponent, such as 1.0, is a float to the library and is
  // refused even if its value is whole.
  if (!v.is_number_integer()) return k.fail(where, "expected a whole number");
  const bool is_unsigned = v.is_number_unsigned();
  // Numbers without a minus sign are stored unsigned and may exceed long long, so they are
  // compared before the conversion. Otherwise 18446744073709551615 could turn into -1 and pass
  // where negative values are allowed. The cast of high requires a limit that is not negative,
  // which holds for the callers here.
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
    // The entry is added before its text is checked, so a refused element leaves an unfinished
    // string at the end of the list. The index goes into the message, as in "trace_lines[2]".
    if (!get_text(k, v[i], where + "[" + std::to_string(i) + "]", out.emplace_back())) return false;
  }
  return true;
}

// The text of a directive's trace block: "reason" (one reason line) or
// "trace_lines" (lines of its own), never both.
bool get_trace_text(Checker& k, const json& v, const std::string& where,
                    std::optional<std::string>& reason,
                    std::optional<std::vector<std::string>>& trace_lines) {
  // Checked before either is read, so the two outputs are never both set by one directive.
  if (v.contains("reason") && v.contains("trace_lines")) {
    return k.fail(where, "\"reason\" and \"trace_lines\" exclude each other");
  }
  // emplace sets the optional before the text is read, so an empty "reason" is kept apart from one
  // that was not given.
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
  // Besides the keys this settles that v is an object, which callers rely on when they look up
  // members afterwards. It comes first in each of them for that reason.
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
  // Drops what the caller had put there. For a system that is the default row, so an empty list
  // means no versions at all rather than the default.
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!only_keys(k, v[i], at, {"interface", "version"})) return false;
    // only_keys rules out extra members but not absent ones. The lookups below need both to exist,
    // since reading an absent key of a const object is not defined.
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
  // The list is not emptied here; the caller passes a vector it has just created. An empty JSON
  // list therefore yields a list that is present but has no account, which differs from leaving
  // "accounts" out.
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

// Points into the static table of wp_fields, so the result stays valid; null means that no such
// field exists.
const RowField* find_wp_field(const std::string& name) {
  for (const RowField& f : wp_fields()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

const LayoutField* find_layout_field(const std::vector<LayoutField>* layout,
                                     const std::string& name) {
  // A system without a layout of its own passes null, and then no name is found. A result points
  // into the layout and is valid only while that vector is unchanged.
  if (layout == nullptr) return nullptr;
  for (const LayoutField& f : *layout) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// The value of one work-process field: a text, or for an integer field of
// the system's layout a whole number (kept as its digits).
bool get_field_value(Checker& k, const json& v, const std::string& where, const LayoutField* field,
                     std::string& out) {
  // Only an INT4 field of the system's own layout takes a JSON number. With no such layout the
  // same field must be written as a string.
  if (field == nullptr || field->type != FieldType::int4) return get_text(k, v, where, out);
  long long n = 0;
  // Limited to 32 bits because the field is 4 bytes long; the digits can be turned back into such
  // an integer later.
  if (!get_int(k, v, where, INT32_MIN, INT32_MAX, n)) return false;
  out = std::to_string(n);
  return true;
}

// The rows by field name: a field of WPLISTNMS or of the system's own layout
// of WP_LIST_NAMES (`layout`, null for none).
bool get_work_processes(Checker& k, const json& v, const std::string& where,
                        const std::vector<LayoutField>* layout, SystemScenario& s) {
  if (!v.is_array()) return k.fail(where, "expected a list");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!v[i].is_object()) return k.fail(at, "expected an object");
    // Starts as blanks, so a field that the scenario leaves out stays blank in the fixed row.
    std::string row(kWpRowLength, ' ');
    FieldValues values;
    long long count = 1;
    for (const auto& item : v[i].items()) {
      const std::string field_at = at + "." + item.key();
      if (item.key() == "count") {
        // Tells how many equal processes the entry stands for. Without it there is one, and 0 is
        // allowed and adds none.
        if (!get_int(k, item.value(), field_at, 0, 100000, count)) return false;
        continue;
      }
      // A name may be found in both places. If the own layout has WP_NO as INT4, the number 7
      // becomes the text "7", which goes into the named values and, padded to "7 ", into the fixed
      // row.
      const RowField* field = find_wp_field(item.key());
      const LayoutField* own = find_layout_field(layout, item.key());
      if (field == nullptr && own == nullptr) {
        return k.fail(at, "unknown key \"" + item.key() + "\"");
      }
      std::string value;
      if (!get_field_value(k, item.value(), field_at, own, value)) return false;
      // A field that only the own layout knows has no place in the fixed row and is kept by name
      // alone. The padded text is exactly as long as the part it replaces, so later fields do not
      // shift.
      if (field != nullptr)
        row.replace(field->offset, field->length, fixed_width(value, field->length));
      // The value is moved away here, so this has to stay behind the copy into the row.
      values.emplace_back(item.key(), std::move(value));
    }
    // Both lists grow by the same count, so the same index means the same process in each. An
    // insertion into only one of them would pair rows with the wrong values.
    s.work_processes.insert(s.work_processes.end(), static_cast<std::size_t>(count), row);
    s.work_process_values.insert(s.work_process_values.end(), static_cast<std::size_t>(count),
                                 values);
  }
  return true;
}

bool get_layout_field(Checker& k, const json& v, const std::string& where, LayoutField& out) {
  if (!only_keys(k, v, where, {"name", "type", "length"})) return false;
  if (!v.contains("name") || !v.contains("type"))
    return k.fail(where, "needs \"name\" and \"type\"");
  if (!get_text(k, v["name"], where + ".name", out.name)) return false;
  // Counted after the conversion to bytes, so a letter such as U+00FC counts once.
  if (out.name.empty() || out.name.size() > 30) {
    return k.fail(where + ".name", "expected 1 to 30 characters");
  }
  std::string type;
  if (!get_text(k, v["type"], where + ".type", type)) return false;
  if (type == "INT4") {
    out.type = FieldType::int4;
    out.length = 4;
    // The length follows from the type, so giving it is refused even if it says 4.
    if (v.contains("length")) return k.fail(where + ".length", "an INT4 field is 4 bytes long");
    return true;
  }
  if (type != "CHAR" && type != "RAW") {
    return k.fail(where + ".type", "expected \"CHAR\", \"RAW\" or \"INT4\"");
  }
  out.type = type == "CHAR" ? FieldType::chars : FieldType::raw;
  if (!v.contains("length")) return k.fail(where, "needs \"length\"");
  long long length = 0;
  // This bounds a single field; get_layout checks the sum of the row.
  if (!get_int(k, v["length"], where + ".length", 1, kMaxLayoutRowLength, length)) return false;
  out.length = static_cast<unsigned>(length);
  return true;
}

// The fields of one table's rows: at least one, each name once, a row of
// at most kMaxLayoutRowLength bytes.
bool get_layout(Checker& k, const json& v, const std::string& where,
                std::vector<LayoutField>& out) {
  // An empty list is refused, so a layout that is present has at least one field.
  if (!v.is_array() || v.empty()) return k.fail(where, "expected a list of fields");
  std::set<std::string> names;
  unsigned long long row_length = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    LayoutField& f = out.emplace_back();
    if (!get_layout_field(k, v[i], at, f)) return false;
    // insert reports false for a name already in the set. Values are looked up by field name, so a
    // second field of that name could not be told from the first.
    if (!names.insert(f.name).second) return k.fail(at + ".name", "\"" + f.name + "\" named twice");
    row_length += f.length;
  }
  // Each field may be within its own limit and the row still too long: two fields of 40000 bytes
  // pass one by one but add up to 80000.
  if (row_length > kMaxLayoutRowLength) return k.fail(where, "a row longer than 65536 bytes");
  return true;
}

bool get_layouts(Checker& k, const std::string& function, const json& v, const std::string& where,
                 std::map<std::string, std::vector<LayoutField>>& out) {
  if (!v.is_object()) return k.fail(where, "expected an object");
  for (const auto& item : v.items()) {
    // Functions that layout_table_known does not list have no known table, so a non-empty
    // "layouts" under them is refused.
    if (!layout_table_known(function, item.key())) {
      return k.fail(where, "no table \"" + item.key() + "\" of " + function);
    }
    // Indexing creates the entry that get_layout appends to. It starts empty, because parse_json
    // has refused an object that gives the same key twice.
    if (!get_layout(k, item.value(), where + "." + item.key(), out[item.key()])) return false;
  }
  return true;
}

// sent_parameters returns an empty list for a function it does not know, so every name is unknown
// there and "lacks" can only be an empty list.
bool sent_parameter_known(const std::string& function, const std::string& name) {
  for (const SentParameter& p : sent_parameters(function)) {
    if (name == p.name) return true;
  }
  return false;
}

// The importing parameters a module's release lacks: each one the module
// has in the standard interface, each once.
bool get_lacks(Checker& k, const std::string& function, const json& v, const std::string& where,
               std::vector<std::string>& out) {
  // Reads the whole list first, so a wrong kind anywhere in it is reported before an unknown or
  // repeated name.
  if (!get_lines(k, v, where, out)) return false;
  std::set<std::string> names;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!sent_parameter_known(function, out[i])) {
      return k.fail(at, "no importing parameter \"" + out[i] + "\" of " + function);
    }
    if (!names.insert(out[i]).second) return k.fail(at, "\"" + out[i] + "\" named twice");
  }
  return true;
}

bool get_open(Checker& k, const json& v, const std::string& where, OpenDirective& out) {
  if (!only_keys(k, v, where,
                 {"delay_ms", "dribble_ms", "drop", "garbage", "reject", "unreachable", "reason",
                  "trace_lines"})) {
    return false;
  }
  // Read ahead of the other keys because the next check depends on its value, not on its presence:
  // "unreachable": false may stand beside "drop" or "reject".
  if (v.contains("unreachable") &&
      !get_bool(k, v["unreachable"], where + ".unreachable", out.unreachable)) {
    return false;
  }
  if (out.unreachable && (v.contains("drop") || v.contains("garbage") || v.contains("reject") ||
                          v.contains("reason") || v.contains("trace_lines"))) {
    return k.fail(where, "\"unreachable\" goes with \"delay_ms\" and \"dribble_ms\" alone");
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
                  "garbage", "rows", "layouts", "missing", "lacks"})) {
    return false;
  }
  // As with "unreachable", only the value true excludes other keys. size() counts "missing"
  // itself, so more than 1 means that something stands beside it.
  if (v.contains("missing")) {
    if (!get_bool(k, v["missing"], where + ".missing", out.missing)) return false;
    if (out.missing && v.size() > 1) return k.fail(where, "\"missing\" goes alone");
  }
  if (v.contains("layouts") &&
      !get_layouts(k, name, v["layouts"], where + ".layouts", out.layouts)) {
    return false;
  }
  if (v.contains("lacks") && !get_lacks(k, name, v["lacks"], where + ".lacks", out.lacks)) {
    return false;
  }
  long long rc = 0;
  if (v.contains("rc") && !get_int(k, v["rc"], where + ".rc", INT32_MIN, INT32_MAX, rc))
    return false;
  // Set to 0 when "rc" is absent. It has to be stored before "exception" is looked at, since that
  // check reads it.
  out.rc = static_cast<int>(rc);
  if (v.contains("at")) {
    std::string at;
    if (!get_text(k, v["at"], where + ".at", at)) return false;
    if (at != "call" && at != "receive")
      return k.fail(where + ".at", "expected \"call\" or \"receive\"");
    // Without "at" the field keeps the default of its type, as do the other optional settings of
    // the directive.
    out.at_call = at == "call";
  }
  if (v.contains("exception")) {
    // An exception without "rc" is refused as well, because the code is then 0.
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
    // emplace makes the rows present even if the list is empty, so a function can be told to
    // return no rows, apart from having no rows of its own given.
    if (!get_versions(k, v["rows"], where + ".rows", out.rows.emplace())) return false;
  }
  return true;
}

bool valid_fault(const std::string& fault) {
  for (const char* op : {"ItCreate ", "ItGetLine ", "ItDelete ", "RfcInstallStructure "}) {
    const std::string_view prefix(op);
    // The prefixes end in a blank, and the text must be longer than the prefix, so an operation
    // with nothing after the blank is refused.
    if (fault.size() > prefix.size() && fault.compare(0, prefix.size(), prefix) == 0) {
      // What follows must be a single name: "ItGetLine VERSIONS" passes and "ItGetLine A B" does
      // not.
      return fault.find(' ', prefix.size()) == std::string::npos;
    }
  }
  // The only operation allowed without a name. Other texts that match no prefix end here too and
  // are refused.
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
  // Reads only literal addresses and resolves no names, so "localhost" is refused. With ec it
  // reports a bad text there instead of throwing.
  const asio::ip::address address = asio::ip::make_address(s.host, ec);
  if (ec || !address.is_loopback()) return k.fail(where + ".host", "not a loopback address");
  const bool has_sysnr = v.contains("sysnr");
  // The two are equal when both keys are given or neither is, and both cases are refused.
  if (has_sysnr == v.contains("port")) return k.fail(where, "needs either \"sysnr\" or \"port\"");
  if (has_sysnr) {
    std::string sysnr;
    if (!get_text(k, v["sysnr"], where + ".sysnr", sysnr)) return false;
    const bool digits = !sysnr.empty() && sysnr.size() <= 2 &&
                        sysnr.find_first_not_of("0123456789") == std::string::npos;
    // One or two digits are certain from here on, so stoi below can neither throw nor overflow.
    if (!digits) return k.fail(where + ".sysnr", "expected one or two digits");
    // "00" gives 3300, "99" gives 3399, and a single digit such as "7" gives 3307.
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
                  "functions", "library_faults", "metadata_refused", "logon_at_first_call"})) {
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
  // The default has to be set before "versions" is read, because get_versions empties the list and
  // fills it anew.
  s.versions = {{"XMB", "0.1"}};
  if (v.contains("versions") && !get_versions(k, v["versions"], where + ".versions", s.versions)) {
    return false;
  }
  if (v.contains("open") && !get_open(k, v["open"], where + ".open", s.open)) return false;
  if (v.contains("functions")) {
    const json& f = v["functions"];
    if (!f.is_object()) return k.fail(where + ".functions", "expected an object");
    for (const auto& item : f.items()) {
      std::string name;
      // The name is stored as bytes, while the messages keep the key as it was written.
      if (!to_bytes(item.key(), name))
        return k.fail(where + ".functions", "a character above U+00FF");
      if (!get_function(k, name, item.value(), where + ".functions." + item.key(),
                        s.functions[name])) {
        return false;
      }
    }
  }
  // The work processes after the functions: a field of the system's own
  // layout of WP_LIST_NAMES may be given too.
  if (v.contains("work_processes") &&
      !get_work_processes(k, v["work_processes"], where + ".work_processes",
                          own_layout(s, "SXMI_XMB_WP_LIST_READ", "WP_LIST_NAMES"), s)) {
    return false;
  }
  if (v.contains("metadata_refused") &&
      !get_bool(k, v["metadata_refused"], where + ".metadata_refused", s.metadata_refused)) {
    return false;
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
  // One set of keys for each object that is still open, the innermost last. The same key may
  // therefore occur in different objects, as "name" does in each system, but not twice in one.
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  json::parser_callback_t note_keys = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == json::parse_event_t::object_end && !open_objects.empty()) open_objects.pop_back();
    // A key belongs to the object opened last. Arrays need no entry, since keys occur only in
    // objects. Only the first repeated key is remembered for the message.
    if (event == json::parse_event_t::key && !open_objects.empty() &&
        !open_objects.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
      duplicate = parsed.get<std::string>();
    }
    // True keeps the value; false would make the parser leave it out of the document.
    return true;
  };
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
  document = json::parse(text.begin(), text.end(), note_keys, false);
  // Comes before the duplicate, so a text with both faults is reported as invalid JSON.
  if (document.is_discarded()) return k.fail("scenario", "not valid JSON");
  if (!duplicate.empty()) return k.fail("scenario", "key \"" + duplicate + "\" given twice");
  return true;
}

}  // namespace

const std::vector<RowField>& wp_fields() {
  // Each entry is a name, an offset and a length, and each field begins where the one before ends:
  // 0 + 2 = 2, 2 + 3 = 5, and so on up to 165 + 8 = 173. A changed length moves all offsets behind
  // it, and the row built in get_work_processes must be long enough for the last field.
  static const std::vector<RowField> fields = {
      {"WP_NO", 0, 2},         {"WP_TYP", 2, 3},      {"WP_PID", 5, 8},      {"WP_STATUS", 13, 7},
      {"WP_WAITING", 20, 5},   {"WP_SEM", 25, 2},     {"WP_RESTART", 27, 4}, {"WP_DUMPS", 31, 2},
      {"WP_CPU", 33, 8},       {"WP_ELTIME", 41, 6},  {"WP_MANDT", 47, 3},   {"WP_BNAME", 50, 12},
      {"WP_REPORT", 62, 8},    {"WP_ACTION", 70, 25}, {"WP_TABLE", 95, 10},  {"WP_SERVER", 105, 20},
      {"WP_WAITINF", 125, 40}, {"WP_WAITTIM", 165, 8}};
  return fields;
}

const std::vector<SentParameter>& sent_parameters(const std::string& function) {
  static const std::vector<SentParameter> versions_get = {{"INTERFACE", 3}};
  static const std::vector<SentParameter> logon = {
      {"EXTCOMPANY", 16}, {"EXTPRODUCT", 16}, {"INTERFACE", 3}, {"VERSION", 10}};
  static const std::vector<SentParameter> wp_list_read = {{"EXTERNAL_USER_NAME", 16},
                                                          {"INTERN_RFC_DEST", 32}};
  static const std::vector<SentParameter> logoff = {{"INTERFACE", 3}};
  // Returned for any other function, so callers can loop over the result without a check. The
  // lists are static, which keeps the returned reference valid.
  static const std::vector<SentParameter> none;
  if (function == "SXMI_VERSIONS_GET") return versions_get;
  if (function == "SXMI_LOGON") return logon;
  if (function == "SXMI_XMB_WP_LIST_READ") return wp_list_read;
  if (function == "SXMI_LOGOFF") return logoff;
  return none;
}

// A function added here can be given "layouts" in a scenario; get_layouts refuses a table for
// which this returns false.
bool layout_table_known(const std::string& function, const std::string& table) {
  if (function == "SXMI_VERSIONS_GET") return table == "VERSIONS";
  if (function == "SXMI_XMB_WP_LIST_READ") {
    return table == "SRV_LIST_NUMBERS" || table == "WP_LIST_NAMES";
  }
  return false;
}

// Null means that the system gives no layout for this table, whether the function or just the
// table is absent. Lookups use find, so asking does not add entries. The pointer leads into the
// system and ends with it.
const std::vector<LayoutField>* own_layout(const SystemScenario& system,
                                           const std::string& function, const std::string& table) {
  const auto f = system.functions.find(function);
  if (f == system.functions.end()) return nullptr;
  const auto t = f->second.layouts.find(table);
  return t == f->second.layouts.end() ? nullptr : &t->second;
}

std::string fixed_width(std::string_view text, std::size_t width) {
  // Longer text is cut and shorter text filled with blanks: with width 4, "ABCDE" becomes "ABCD"
  // and "AB" becomes "AB" and two blanks.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

bool parse_scenario(std::string_view text, Scenario& scenario, std::string& error) {
  Checker k;
  json document;
  // Clears what an earlier parse left, so systems of two scenarios never mix.
  scenario = Scenario{};
  // The second check runs only on a document that parsed, and the steps below ask ok first, so the
  // first fault ends the work. An empty list of systems is accepted.
  bool ok = parse_json(text, document, k) && only_keys(k, document, "scenario", {"systems"});
  if (ok && !document.contains("systems")) ok = k.fail("scenario", "needs \"systems\"");
  if (ok && !document["systems"].is_array()) ok = k.fail("systems", "expected a list");
  for (std::size_t i = 0; ok && i < document["systems"].size(); ++i) {
    const std::string where = "systems[" + std::to_string(i) + "]";
    SystemScenario& s = scenario.systems.emplace_back();
    ok = get_system(k, document["systems"][i], where, s);
    // Compares with the earlier systems only, which covers each pair once; the fault is reported
    // at the later one.
    for (std::size_t j = 0; ok && j < i; ++j) {
      const SystemScenario& other = scenario.systems[j];
      if (other.name == s.name) ok = k.fail(where + ".name", "\"" + s.name + "\" named twice");
      asio::error_code ec;
      // Addresses are compared in parsed form, so "::1" and "0:0:0:0:0:0:0:1" count as the same
      // endpoint. Both hosts have already passed get_endpoint, so parsing them again succeeds. The
      // same port on different loopback addresses is allowed.
      if (ok && other.port == s.port &&
          asio::ip::make_address(other.host, ec) == asio::ip::make_address(s.host, ec)) {
        ok = k.fail(
            where, "endpoint " + s.host + ":" + std::to_string(s.port) + " taken by " + other.name);
      }
    }
  }
  // Empty after success, so a message from an earlier parse does not remain.
  error = k.error;
  return ok;
}

}  // namespace sapsim
