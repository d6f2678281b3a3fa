#include "run/start_arguments.h"

#include "platform/standard_input.h"
#include "run/argument_split.h"

namespace velotrix {

std::vector<char*> StartArguments::pointers() {
  std::vector<char*> list;
  list.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) list.push_back(argument.data());
  list.push_back(nullptr);
  return list;
}

StartArguments start_arguments(int argc, char** argv) {
  StartArguments start;
  for (int i = 0; i < argc; ++i) start.arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  if (argc > 1 || !standard_input_carries_parameters()) return start;
  start.from_standard_input = true;
  // One byte beyond the limit tells an input that is too long.
  const InputArguments read =
      input_arguments(read_standard_input(kLongestInputParameters + 1, kInputWait));
  start.too_long = read.too_long;
  if (start.arguments.empty()) start.arguments.emplace_back();
  start.arguments.insert(start.arguments.end(), read.arguments.begin(), read.arguments.end());
  return start;
}

}  // namespace velotrix
