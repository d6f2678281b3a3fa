#include "config/parameters.h"

#include "platform/text.h"

namespace velotrix {

namespace {

constexpr std::size_t kClientLength = 3;
constexpr std::size_t kChannelDigits = 3;

// The position just after the first `keyword` in `upper`, if any.
std::optional<std::size_t> after_keyword(std::string_view upper, std::string_view keyword) {
  const std::size_t at = upper.find(keyword);
  if (at == std::string_view::npos) return std::nullopt;
  return at + keyword.size();
}

bool holds(std::string_view upper, std::string_view keyword) {
  return upper.find(keyword) != std::string_view::npos;
}

std::optional<int> channel_at(std::string_view text, std::size_t start) {
  if (start >= text.size()) return 0;
  std::string_view digits = text.substr(start, kChannelDigits);
  const std::size_t comma = digits.find(',');
  if (comma != std::string_view::npos) digits = digits.substr(0, comma);
  return decimal_value(digits);
}

std::string value_to_separator(std::string_view text, std::size_t start) {
  const std::size_t end = text.find_first_of(", ", start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

}  // namespace

std::string item_at(std::string_view text, std::size_t start) {
  std::string item;
  for (std::size_t i = start; i < text.size() && item.size() < kItemLength; ++i) {
    const char c = text[i];
    if (c == ' ' || c == ',') break;
    item.push_back(c == ':' ? ' ' : c);
  }
  return item;
}

Parameters parse_parameters(std::string_view text) {
  Parameters p;
  p.text = std::string(text);
  p.upper = upper_ascii(text);
  const std::string_view upper = p.upper;

  p.percent = holds(upper, "PERCENT");
  if (const auto client = after_keyword(upper, "CLIENT=")) {
    p.client_filter = std::string(upper.substr(*client, kClientLength));
  }
  if (const auto item = after_keyword(upper, "ITEM=")) {
    p.item = item_at(text, *item);
  }
  if (const auto channel = after_keyword(upper, "CH=")) {
    p.selected_channel = channel_at(text, *channel);
  }
  if (const auto dialect = after_keyword(upper, "DIALECT=")) {
    p.dialect_value = value_to_separator(text, *dialect);
    p.dialect = dialect_named(*p.dialect_value).value_or(Dialect::kExexml);
  }
  if (const auto library = after_keyword(upper, "RFCLIB=")) {
    p.rfc_library_value = value_to_separator(text, *library);
  }
  if (const auto timeout = after_keyword(upper, "TIMEOUT=")) {
    p.timeout_value = value_to_separator(text, *timeout);
  }
  p.syslog = holds(upper, ",SYSLOG");
  p.clear_host = holds(upper, ",HOST=");
  p.clear_sysnr = holds(upper, ",NO=");
  p.verbose = upper.find_first_of("#@$%") != std::string_view::npos;
  return p;
}

}  // namespace velotrix
