// Fuzz target: the command line. The input is split at NUL bytes into up to
// six arguments after the program's name. The reader fails only with errors
// 1001, 1008, 1017 and 1018; otherwise the values it takes from the parameters keep
// their widths, the dialect is the one named, and the profile name resolves
// to a file name without a directory part.
#include <vector>

#include "config/sensor_dir.h"
#include "fuzz/fuzz_support.h"
#include "run/command_line.h"
#include "run/status_lines.h"

using namespace velotrix;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxArguments = 6;
  std::vector<std::string> arguments = {"velotrix"};
  std::string_view rest = as_text(data, size);
  while (!rest.empty() && arguments.size() <= kMaxArguments) {
    arguments.emplace_back(take_until(rest, '\0'));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  CommandLine command_line;
  const Status parsed = parse_command_line(argc, argv.data(), &command_line);
  const Parameters& p = command_line.parameters;
  if (!parsed.ok()) {
    const bool no_name = parsed.message().starts_with("Error 1001: ");
    const bool no_dialect = parsed.message().starts_with("Error 1008: ");
    const bool no_timeout = parsed.message().starts_with("Error 1017: ");
    const bool no_library = parsed.message().starts_with("Error 1018: ");
    if (argc < 2 ? !no_name : !(no_dialect || no_timeout || no_library)) {
      rule_broken("an unexpected error", parsed.message());
    }
    if (no_dialect && (!p.dialect_value || dialect_named(*p.dialect_value))) {
      rule_broken("error 1008 for a known dialect");
    }
    if (no_timeout && (!p.timeout_value || timeout_seconds_of(*p.timeout_value))) {
      rule_broken("error 1017 for a valid deadline");
    }
    if (no_library && (!p.rfc_library_value || rfc_library_kind(*p.rfc_library_value))) {
      rule_broken("error 1018 for a kind of library that exists");
    }
    return 0;
  }
  if (argc < 2) rule_broken("no profile name and no error 1001");
  if (p.timeout_value && timeout_seconds_of(*p.timeout_value) != command_line.timeout_seconds) {
    rule_broken("a deadline other than the one given", *p.timeout_value);
  }
  if (p.rfc_library_value && rfc_library_kind(*p.rfc_library_value) != command_line.rfc_library) {
    rule_broken("a kind of library other than the one named", *p.rfc_library_value);
  }
  if (p.dialect_value && dialect_named(*p.dialect_value) != p.dialect) {
    rule_broken("a dialect other than the one named", *p.dialect_value);
  }
  const std::string client = p.client_filter.value_or("");
  const std::string item = p.item.value_or("");
  if (client.size() > 3) rule_broken("a client filter beyond three", client);
  if (item.size() > kItemLength) rule_broken("an item beyond 90 characters", item);
  if (item.find_first_of(":,") != std::string::npos) rule_broken("a colon or comma in the item");
  if (p.selected_channel && (*p.selected_channel < -99 || *p.selected_channel > 999)) {
    rule_broken("a channel beyond three characters");
  }

  const ProfileName name = resolve_profile_name(command_line.profile_argument, p.item.has_value());
  // The name ends at the argument's last backslash (one in front stays).
  if (name.name.find('\\', 1) != std::string::npos) rule_broken("a directory in the name");
  if (p.item && (name.name != kListingProfile || !name.global)) {
    rule_broken("an item run without the listing profile");
  }
  const std::string shown = shown_parameters(p.text);
  if (shown.empty() || shown.find_first_of("#@") != std::string::npos) {
    rule_broken("parameters shown with a marker", shown);
  }
  return 0;
}
