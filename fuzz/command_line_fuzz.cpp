// Fuzz target: the command line. The input is split at NUL bytes into up to
// six arguments after the program's name. The reader ends the run only with
// errors 1001 and 1008 (status 2); otherwise the values it takes from the
// parameters keep their widths, the dialect is one of the five, and the
// profile name resolves to a file name without a directory part.
#include <vector>

#include "config/global_profile.h"
#include "config/sensor_dir.h"
#include "fuzz/fuzz_support.h"
#include "output/document.h"
#include "run/command_line.h"
#include "run/single_run.h"

namespace {

constexpr std::size_t kMaxArguments = 6;

bool known_dialect(const std::string& dialect) {
  return dialect == "EXEXML" || dialect == "Quillon" || dialect == "Brackett" ||
         dialect == "Vestral" || dialect == "Plinset";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = {"velotrix"};
  std::string_view rest = as_text(data, size);
  while (!rest.empty() && arguments.size() <= kMaxArguments) {
    arguments.emplace_back(take_until(rest, '\0'));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  item_ident.clear();
  output_dialect = "EXEXML";
  const int end = run_to_end([&] { parse_command_line(argc, argv.data()); });
  if (end != kReturned) {
    if (end != 2) rule_broken("the command line ended with a status other than 2");
    if (argc >= 2 && param_upper.find("DIALECT=") == std::string::npos) {
      rule_broken("the command line ended without a reason");
    }
    return 0;
  }
  if (argc < 2) rule_broken("no profile name and no error 1001");
  if (!known_dialect(output_dialect)) rule_broken("an unknown dialect", output_dialect);
  if (client_filter.size() > 3) rule_broken("a client filter beyond three", client_filter);
  if (item_ident.size() > 90) rule_broken("an item beyond 90 characters", item_ident);
  if (item_ident.find_first_of(":,") != std::string::npos)
    rule_broken("a colon or comma in the item");

  const int resolved = run_to_end([&] { resolve_profile_name(argv[1], item_given); });
  if (resolved != kReturned) rule_broken("resolving the profile name ended the run");
  // The name ends at the argument's last backslash (one in front stays).
  if (profile_name.find('\\', 1) != std::string::npos) rule_broken("a directory in the name");
  if (item_given && (profile_name != "Cartulan.Prf" || !global_mode)) {
    rule_broken("an item run without the listing profile");
  }
  const std::string shown = parameters_shown(param_text);
  if (shown.empty() || shown.find_first_of("#@") != std::string::npos) {
    rule_broken("parameters shown with a marker", shown);
  }
  return 0;
}
