// The files a run writes in its working directory, named once in main and
// passed to whoever writes them: the trace file, the diagnostic log, and
// the run's own copy of a destination file for a library that reads it
// through RFC_INI.
#ifndef VELOTRIX_DIAG_RUN_FILES_H_
#define VELOTRIX_DIAG_RUN_FILES_H_

#include <string>

namespace velotrix {

struct RunFiles {
  std::string trace = "Dev_Rfc.Trc";
  std::string old_trace = "Dev_Rfc.Trc.1";
  std::string log = "Velotrix.Log";
  std::string old_log = "Velotrix.Log.1";
  // "SapRfc.ini.<process id>": no other run of the directory picks it.
  // Empty: no copy can be made.
  std::string destination_copy;
};

// The files of the running process, in the working directory.
RunFiles run_files_of_process(unsigned long process_id);

}  // namespace velotrix

#endif  // VELOTRIX_DIAG_RUN_FILES_H_
