#include "binding/load_library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/shared_library.h"

namespace velotrix {

namespace {

// The test program lies in the build's bin directory, beside both stand-ins:
// each binding finds every function it calls in the stand-in of its kind.
TEST(LoadRfcLibrary, BindsEachStandInBesideTheProgram) {
  struct Case {
    RfcLibraryKind kind;
    std::string description;
  };
  const std::string directory = shown_path(executable_directory());
  const Case cases[] = {
      {RfcLibraryKind::kClassic, "librfccm.so from " + directory},
      {RfcLibraryKind::kNetWeaver, "libsapnwrfc.so from " + directory + ", version 7.50 PL12"},
      {RfcLibraryKind::kAny, "libsapnwrfc.so from " + directory + ", version 7.50 PL12"},
  };
  for (const Case& c : cases) {
    LoadedRfcLibrary loaded;
    const Status status = load_rfc_library(c.kind, &loaded);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_NE(loaded.library, nullptr);
    EXPECT_EQ(loaded.description, c.description);
  }
}

}  // namespace

}  // namespace velotrix
