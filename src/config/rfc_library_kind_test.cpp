#include "config/rfc_library_kind.h"

#include <gtest/gtest.h>

namespace velotrix {
namespace {

TEST(RfcLibraryKind, NamesTwoKindsInAnyCase) {
  struct Case {
    const char* value;
    std::optional<RfcLibraryKind> kind;
  };
  const Case cases[] = {
      {"NW", RfcLibraryKind::kNetWeaver},
      {"nw", RfcLibraryKind::kNetWeaver},
      {"CLASSIC", RfcLibraryKind::kClassic},
      {"Classic", RfcLibraryKind::kClassic},
      {"", std::nullopt},
      {"NW2", std::nullopt},
      {" NW", std::nullopt},
      {"CLASSIC ", std::nullopt},
      {"ANY", std::nullopt},
      {"N", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rfc_library_kind(c.value), c.kind) << c.value;
}

}  // namespace
}  // namespace velotrix
