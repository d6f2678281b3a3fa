// What lives as long as the process: the one record of values that one
// visited system leaves for the next, created in main and passed to the
// run. Everything else a run holds is its own and passed as arguments.
#ifndef VELOTRIX_RUN_PROCESS_LIFETIME_H_
#define VELOTRIX_RUN_PROCESS_LIFETIME_H_

#include <string>
#include <utility>

#include "binding/load_library.h"
#include "diag/run_files.h"
#include "diag/trace_report.h"
#include "rfc/connection.h"
#include "xmi/versions.h"

namespace velotrix {

struct ProcessLifetime {
  ProcessLifetime(bool syslog, RunFiles run_files, LoadedRfcLibrary library)
      : files(std::move(run_files)),
        trace_log(syslog, files.log, files.old_log),
        rfc_library(std::move(library)) {}

  // The files the run writes, named in main.
  RunFiles files;
  // Velotrix.Log opens at its first line, once; the library's error
  // handler writes its last line there too.
  TraceLog trace_log;
  // The RFC library every step calls, loaded before the first call.
  LoadedRfcLibrary rfc_library;
  // A profile with an empty system number connects with the last one.
  CarriedSystemNumber system_number;
  // A system whose version rows name no XMB logs on with the version an
  // earlier system recorded.
  std::string xmb_version{kNoXmbVersion};
};

}  // namespace velotrix

#endif  // VELOTRIX_RUN_PROCESS_LIFETIME_H_
