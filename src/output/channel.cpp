#include "output/channel.h"

#include "output/document.h"
#include "run/command_line.h"

unsigned channel_count = 0;

namespace {

constexpr unsigned kBrackettChannelLimit = 10;
constexpr std::size_t kChannelDigits = 3;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal whole number the way atoi does: leading white space and a
// sign are allowed, reading stops at the first other character, no digits
// read as 0.
int read_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

void append_xml_record(std::string_view name, std::string_view value, std::string_view unit) {
  output_buffer += "\n<Result><Channel>";
  output_buffer += xml_text(name);
  output_buffer += "</Channel>";
  if (!unit.empty()) {
    output_buffer += "\n<Unit>Custom</Unit>";
    output_buffer += "\n<CustomUnit>";
    output_buffer += xml_text(unit);
    output_buffer += "</CustomUnit>";
  }
  output_buffer += "\n<Value>";
  output_buffer += xml_text(value);
  output_buffer += "</Value></Result>\n";
}

void append_brackett_record(std::string_view key, std::string_view name, std::string_view value,
                            std::string_view unit) {
  const std::string stat_key = statistic_key(key.empty() ? name : key);
  output_buffer += "\n\nMessage.";
  output_buffer += stat_key;
  output_buffer += ": ";
  output_buffer += name;
  output_buffer += " (";
  output_buffer += short_unit(unit);
  output_buffer += ")";
  output_buffer += "\nStatistic.";
  output_buffer += stat_key;
  output_buffer += ": ";
  output_buffer += value;
}

void append_vestral_record(std::string_view name, std::string_view value, std::string_view unit) {
  if (param_upper.find("CH=") != std::string::npos) {
    const int wanted = selected_channel(param_text, param_upper);
    if (wanted >= 0 && static_cast<unsigned>(wanted) == channel_count) output_buffer += value;
    return;
  }
  output_buffer += "\n> ";
  output_buffer += name;
  output_buffer += ": ";
  output_buffer += value;
  output_buffer += " ";
  output_buffer += short_unit(unit);
}

}  // namespace

std::string statistic_key(std::string_view key) {
  std::string stat(key);
  for (char& c : stat) {
    if (c == ' ' || c == '/' || c == '\\' || c == '[' || c == ']') c = '_';
  }
  const std::size_t dot = stat.find('.');
  if (dot != std::string::npos) stat[dot] = '_';
  return stat;
}

std::string short_unit(std::string_view unit) {
  if (unit.empty()) return "#";
  if (unit == "PerCent") return "%";
  if (unit == "TimeResponse") return "mSec";
  return std::string(unit);
}

int selected_channel(std::string_view text, std::string_view upper) {
  const std::size_t at = upper.find("CH=");
  if (at == std::string_view::npos) return -1;
  const std::size_t start = at + 3;
  if (start >= text.size()) return 0;
  std::string_view digits = text.substr(start, kChannelDigits);
  const std::size_t comma = digits.find(',');
  if (comma != std::string_view::npos) digits = digits.substr(0, comma);
  return read_decimal(digits);
}

void write_channel(std::string_view key, std::string_view name, std::string_view value,
                   std::string_view unit) {
  ++channel_count;
  if (output_dialect == "Brackett") {
    if (channel_count > kBrackettChannelLimit) return;
    append_brackett_record(key, name, value, unit);
  } else if (output_dialect == "Vestral") {
    append_vestral_record(name, value, unit);
  } else {
    append_xml_record(name, value, unit);
  }
}
