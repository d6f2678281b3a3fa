#include "diag/run_files.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {
namespace {

// In the working directory the names stay as they always were; in a
// private directory each is its full path there.
TEST(RunFiles, NamesInTheWorkingDirectoryOrThePrivateOne) {
  struct Case {
    const char* directory;
    RunFiles files;
  };
  const Case cases[] = {
      {"",
       {"", "Dev_Rfc.Trc", "Dev_Rfc.Trc.1", "Velotrix.Log", "Velotrix.Log.1", "SapRfc.ini.4242"}},
      {"/tmp/velotrix-65534/1a2b3c4d/",
       {"/tmp/velotrix-65534/1a2b3c4d/", "/tmp/velotrix-65534/1a2b3c4d/Dev_Rfc.Trc",
        "/tmp/velotrix-65534/1a2b3c4d/Dev_Rfc.Trc.1", "/tmp/velotrix-65534/1a2b3c4d/Velotrix.Log",
        "/tmp/velotrix-65534/1a2b3c4d/Velotrix.Log.1",
        "/tmp/velotrix-65534/1a2b3c4d/SapRfc.ini.4242"}},
  };
  for (const Case& c : cases) {
    const RunFiles files = run_files_of_process(4242, c.directory);
    EXPECT_EQ(files.directory, c.files.directory) << c.directory;
    EXPECT_EQ(files.trace, c.files.trace) << c.directory;
    EXPECT_EQ(files.old_trace, c.files.old_trace) << c.directory;
    EXPECT_EQ(files.log, c.files.log) << c.directory;
    EXPECT_EQ(files.old_log, c.files.old_log) << c.directory;
    EXPECT_EQ(files.destination_copy, c.files.destination_copy) << c.directory;
  }
}

}  // namespace
}  // namespace velotrix
