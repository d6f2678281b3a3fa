// The files a run writes, named once in main and passed to whoever writes
// them: the trace file, the diagnostic log, and the run's own copy of a
// destination file for a library that reads it through RFC_INI. They lie in
// the working directory, by their names alone, or, when the run cannot write
// there, in the run's private directory (platform/private_directory.h).
#ifndef VELOTRIX_DIAG_RUN_FILES_H_
#define VELOTRIX_DIAG_RUN_FILES_H_

#include <string>

namespace velotrix {

struct RunFiles {
  // Where the files lie: empty for the working directory, else the run's
  // private directory, ending in '/', in front of every name below.
  std::string directory;
  std::string trace = "Dev_Rfc.Trc";
  std::string old_trace = "Dev_Rfc.Trc.1";
  std::string log = "Velotrix.Log";
  std::string old_log = "Velotrix.Log.1";
  // "SapRfc.ini.<process id>": no other run of the directory picks it.
  // Empty: no copy can be made.
  std::string destination_copy;
};

// The files of the running process, in `directory` (empty: the working
// directory; else ending in '/').
RunFiles run_files_of_process(unsigned long process_id, const std::string& directory = "");

}  // namespace velotrix

#endif  // VELOTRIX_DIAG_RUN_FILES_H_
