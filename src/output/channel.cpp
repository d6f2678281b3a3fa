#include "output/channel.h"

#include "output/xml_text.h"

namespace velotrix {

std::string xml_channel_record(std::string_view name, std::string_view value,
                               std::string_view unit) {
  std::string record = "\n<Result><Channel>";
  record += xml_text(name);
  record += "</Channel>";
  if (!unit.empty()) {
    record += "\n<Unit>Custom</Unit>";
    record += "\n<CustomUnit>";
    record += xml_text(unit);
    record += "</CustomUnit>";
  }
  record += "\n<Value>";
  record += xml_text(value);
  record += "</Value></Result>\n";
  return record;
}

std::string brackett_channel_record(std::string_view key, std::string_view name,
                                    std::string_view value, std::string_view unit) {
  const std::string stat_key = statistic_key(key.empty() ? name : key);
  std::string record = "\n\nMessage.";
  record += stat_key;
  record += ": ";
  record += name;
  record += " (";
  record += short_unit(unit);
  record += ")";
  record += "\nStatistic.";
  record += stat_key;
  record += ": ";
  record += value;
  return record;
}

std::string vestral_channel_record(std::string_view name, std::string_view value,
                                   std::string_view unit) {
  std::string record = "\n> ";
  record += name;
  record += ": ";
  record += value;
  record += " ";
  record += short_unit(unit);
  return record;
}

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

}  // namespace velotrix
