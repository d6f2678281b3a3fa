#include "diag/run_files.h"

#include <initializer_list>

namespace velotrix {

RunFiles run_files_of_process(unsigned long process_id, const std::string& directory) {
  RunFiles files;
  files.directory = directory;
  for (std::string* name : {&files.trace, &files.old_trace, &files.log, &files.old_log}) {
    name->insert(0, directory);
  }
  files.destination_copy = directory + "SapRfc.ini." + std::to_string(process_id);
  return files;
}

}  // namespace velotrix
