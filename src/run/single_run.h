// The single-system run: one SAP system visited once, from the opened
// connection to the printed result document or error document.
#ifndef VELOTRIX_RUN_SINGLE_RUN_H_
#define VELOTRIX_RUN_SINGLE_RUN_H_

#include <string>
#include <string_view>

#include "config/system_profile.h"
#include "run/command_line.h"
#include "run/process_lifetime.h"

namespace velotrix {

// The document a single-system run writes when its deadline comes first.
std::string deadline_document(Dialect dialect, std::string_view destination, int seconds);

// Visits the system of `profile` (read from `profile_name`) and writes its
// document, unless the deadline writes the deadline's document first.
// Returns the exit status: 0 for the result document, 2 for an error
// document (0 in ScriptV2) or a document that could not be written whole.
ExitStatus run_single_system(const CommandLine& command_line, std::string_view profile_name,
                             const SystemProfile& profile, ProcessLifetime* lifetime);

}  // namespace velotrix

#endif  // VELOTRIX_RUN_SINGLE_RUN_H_
