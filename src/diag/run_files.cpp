#include "diag/run_files.h"

namespace velotrix {

RunFiles run_files_of_process(unsigned long process_id) {
  RunFiles files;
  files.destination_copy = "SapRfc.ini." + std::to_string(process_id);
  return files;
}

}  // namespace velotrix
