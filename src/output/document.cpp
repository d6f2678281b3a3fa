#include "output/document.h"

#include <array>

#include "run/command_line.h"

std::string output_buffer;
std::string output_dialect = "EXEXML";

namespace {

constexpr std::array<std::string_view, 5> kDialects = {"EXEXML", "Quillon", "Brackett", "Vestral",
                                                       "Plinset"};

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool is_line_dialect() { return output_dialect == "Brackett" || output_dialect == "Vestral"; }

}  // namespace

std::string dialect_named(std::string_view value) {
  for (const std::string_view name : kDialects) {
    if (same_ignoring_case(name, value)) return std::string(name);
  }
  return {};
}

bool xml_dialect() {
  return output_dialect == "EXEXML" || output_dialect == "Quillon" || output_dialect == "Plinset";
}

std::string xml_text(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      safe += "&amp;";
    } else if (c == '<') {
      safe += "&lt;";
    } else if (c == '>') {
      safe += "&gt;";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      safe += '?';
    } else {
      safe += c;
    }
  }
  return safe;
}

void append_text(std::string_view text) {
  if (xml_dialect()) {
    output_buffer += xml_text(text);
  } else {
    output_buffer += text;
  }
}

void build_error_document(std::string_view message) {
  // The error document always has the monitor's XML form, whatever the dialect.
  output_buffer = "<Prtg>";
  output_buffer += "\n<Error>1</Error>";
  output_buffer += "\n<Text>";
  output_buffer += xml_text(message);
  output_buffer += "</Text>";
  output_buffer += "\n</Prtg>\n";
}

void doc_header() {
  if (is_line_dialect()) {
    output_buffer.clear();
  } else {
    output_buffer = "\n<Prtg>\n";
  }
}

void doc_text_open() { output_buffer += is_line_dialect() ? "\n# " : "\n<Text>"; }

void doc_text_close() {
  if (output_dialect == "Brackett") return;
  if (output_dialect == "Vestral") {
    // With a channel selection only the selected value (and the footer) is printed.
    if (param_upper.find("CH=") != std::string::npos) output_buffer.clear();
    return;
  }
  output_buffer += "</Text>\n";
}

void doc_footer() { output_buffer += is_line_dialect() ? "\n" : "\n</Prtg>\n"; }
