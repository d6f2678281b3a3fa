#include "binding/load_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "platform/shared_library.h"

namespace velotrix {

namespace {

// The test program lies in the build's bin directory, beside both stand-ins:
// each binding finds every function it calls in the stand-in of its kind.
// The classic library is pointed at the run's copy of a destination file by
// RFC_INI before it loads; the NetWeaver library reads no such file.
TEST(LoadRfcLibrary, BindsEachStandInBesideTheProgram) {
  struct Case {
    RfcLibraryKind kind;
    std::string description;
    bool classic;
  };
  const std::string directory = shown_path(executable_directory());
  const Case cases[] = {
      {RfcLibraryKind::kClassic, "librfccm.so from " + directory, true},
      {RfcLibraryKind::kNetWeaver, "libsapnwrfc.so from " + directory + ", version 7.50 PL12",
       false},
      {RfcLibraryKind::kAny, "libsapnwrfc.so from " + directory + ", version 7.50 PL12", false},
  };
  std::string copy;
  ASSERT_TRUE(working_directory_file("SapRfc.ini.4242", &copy));
  for (const Case& c : cases) {
    unsetenv("RFC_INI");
    LoadedRfcLibrary loaded;
    const Status status = load_rfc_library(c.kind, "SapRfc.ini.4242", &loaded);
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_NE(loaded.library, nullptr);
    // The classic library reads its copy itself and writes its own trace.
    EXPECT_EQ(loaded.library->wants_destination_copy(), c.classic) << c.description;
    EXPECT_EQ(loaded.library->writes_own_trace(), c.classic) << c.description;
    EXPECT_EQ(loaded.description, c.description);
    const char* rfc_ini = std::getenv("RFC_INI");
    EXPECT_EQ(rfc_ini != nullptr ? std::string(rfc_ini) : "(unset)", c.classic ? copy : "(unset)")
        << c.description;
  }
  unsetenv("RFC_INI");
}

}  // namespace

}  // namespace velotrix
