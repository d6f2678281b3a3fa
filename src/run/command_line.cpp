#include "run/command_line.h"

#include "config/global_profile.h"
#include "output/document.h"
#include "platform/clock.h"
#include "platform/console.h"

std::string param_text;
std::string param_upper;
std::string client_filter;
bool verbose_mode = false;
std::string status_line;
std::string program_path;
bool item_given = false;

namespace {

constexpr std::size_t kItemLength = 90;
constexpr std::size_t kClientLength = 3;

// The dialect chosen by "DIALECT=" in the parameters: the value runs to the
// next comma or blank and is taken as typed. Without the keyword the
// dialect stays EXEXML; an unknown value ends the run with error 1008.
void settle_output_dialect() {
  output_dialect = "EXEXML";
  constexpr std::string_view keyword = "DIALECT=";
  const std::size_t at = param_upper.find(keyword);
  if (at == std::string::npos) return;
  const std::size_t start = at + keyword.size();
  const std::size_t end = param_text.find_first_of(", ", start);
  const std::string value =
      param_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::string dialect = dialect_named(value);
  if (dialect.empty()) {
    exit_with_error("Error 1008: Invalid Output-Dialect " + value + " found...");
  }
  output_dialect = dialect;
}

bool has_verbose_marker(std::string_view upper) {
  return upper.find_first_of("#@$%") != std::string_view::npos;
}

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string client_filter_of(std::string_view upper) {
  constexpr std::string_view keyword = "CLIENT=";
  const std::size_t at = upper.find(keyword);
  if (at == std::string_view::npos) return {};
  return std::string(upper.substr(at + keyword.size(), kClientLength));
}

std::string item_of(std::string_view text, std::string_view upper) {
  constexpr std::string_view keyword = "ITEM=";
  const std::size_t at = upper.find(keyword);
  if (at == std::string_view::npos) return {};
  std::string item;
  for (std::size_t i = at + keyword.size(); i < text.size() && item.size() < kItemLength; ++i) {
    const char c = text[i];
    if (c == ' ' || c == ',') break;
    item.push_back(c == ':' ? ' ' : c);
  }
  return item;
}

std::string start_line(std::string_view time_hms) {
  std::string line = "* ";
  line += kProgramName;
  line += " SAP ";
  line += kVersionText;
  line += ' ';
  line += time_hms;
  return line;
}

void print_status_line() {
  write_stdout(status_line);
  write_stdout("\n");
}

void exit_with_error(std::string_view message) {
  build_error_document(message);
  write_stdout(output_buffer);
  end_process(2);
}

void parse_command_line(int argc, char** argv) {
  program_path = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  status_line = start_line(local_time_hms());
  if (argc < 2) exit_with_error("Error 1001: Parameter for Profile-Name is missing !");

  param_text = argc > 2 ? argv[2] : "";
  if (argc > 3) {
    param_text += ' ';
    param_text += argv[3];
  }
  param_upper = upper_ascii(param_text);
  client_filter = client_filter_of(param_upper);
  item_given = param_upper.find("ITEM=") != std::string::npos;
  if (item_given) item_ident = item_of(param_text, param_upper);
  verbose_mode = has_verbose_marker(param_upper);
  settle_output_dialect();
}
