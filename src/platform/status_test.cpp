#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>

namespace velotrix {

namespace {

TEST(Status, OkCarriesNoCodeAndNoMessage) {
  const Status status = Status::Ok();
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(status.code(), ErrorCode::kOk);
  EXPECT_EQ(status.message(), "");
}

TEST(Status, FailuresCarryTheirCodeAndText) {
  struct Case {
    Status status;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {Status::Error("Other Failure raised..."), ErrorCode::kUnnumbered, "Other Failure raised..."},
      // An unnumbered failure fails even without a text.
      {Status::Error(""), ErrorCode::kUnnumbered, ""},
      // Its text is never read as a table text.
      {Status::Error("Error 1002: {1}"), ErrorCode::kUnnumbered, "Error 1002: {1}"},
      {Status::Error(ErrorCode::kProfileMissing, {"PRD.P00"}), ErrorCode::kProfileMissing,
       "Error 1002: Profile PRD.P00 is missing..."},
      {Status::Error(ErrorCode::kServerListingMissing), ErrorCode::kServerListingMissing,
       "Error 1025: Global Server Listing missing..."},
      {Status::Error(ErrorCode::kGlobalProfileMissing, {"SAP Cartulan.Gbl"}),
       ErrorCode::kGlobalProfileMissing, "Error 10x1: ProFile SAP Cartulan.Gbl is missing..."},
      // No failure is ok, whatever code it is given.
      {Status::Error(ErrorCode::kOk, {"odd"}), ErrorCode::kUnnumbered, "odd"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.message;
    EXPECT_EQ(c.status.code(), c.code) << c.message;
    EXPECT_EQ(c.status.message(), c.message);
  }
}

}  // namespace

}  // namespace velotrix
