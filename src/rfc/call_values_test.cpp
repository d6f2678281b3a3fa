#include "rfc/call_values.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

TEST(BlankFilled, FillsOrCutsToTheWidth) {
  EXPECT_EQ(blank_filled("AC", 16), "AC              ");
  EXPECT_EQ(blank_filled("ACME CORPORATION LTD", 16), "ACME CORPORATION");
  EXPECT_EQ(blank_filled("", 3), "   ");
  EXPECT_EQ(blank_filled("0.1", 10), "0.1       ");
  EXPECT_EQ(blank_filled("XMB", 3), "XMB");
}

TEST(BlankPadded, FillsButNeverCuts) {
  EXPECT_EQ(blank_padded("DDIC", 12), "DDIC        ");
  EXPECT_EQ(blank_padded("Secret12345", 10), "Secret12345");
  EXPECT_EQ(blank_padded("", 10), "          ");
}

TEST(FieldSpan, FieldsLieOneAfterTheOther) {
  const CallTable table =
      call_table("VERSIONS", "SXMIVERS",
                 {{"INTERFACE", ValueType::kChar, 3}, {"VERSION", ValueType::kChar, 10}});
  EXPECT_EQ(table.row_length(), 13u);
  EXPECT_EQ(field_span(table, "VERSION").offset, 3u);
  EXPECT_EQ(field_span(table, "VERSION").length, 10u);
  EXPECT_EQ(field_span(table, "NONE").offset, 13u);
  EXPECT_EQ(field_span(table, "NONE").length, 0u);
  EXPECT_EQ(field_of("XMB0.1", {3, 10}), "0.1");
  EXPECT_EQ(field_of("XMB", {3, 10}), "");
}

TEST(CallFailure, EachClassInTheStepsWords) {
  const StepWording wording{Status::Error("failure"), ErrorCode::kUnnumbered,
                            "exception: ", Status::Error("system"), Status::Error("other")};
  struct Case {
    CallResult result;
    const char* exception;
    const char* message;
  };
  const Case cases[] = {
      {CallResult::kFailure, "", "failure"},
      {CallResult::kException, "NOT_LOGGED_ON", "exception: NOT_LOGGED_ON"},
      {CallResult::kSystemException, "CALL_FUNCTION_NOT_FOUND", "system"},
      {CallResult::kOther, "", "other"},
  };
  for (const Case& c : cases) {
    CallOutcome outcome;
    outcome.result = c.result;
    outcome.exception = c.exception;
    const Status status = call_failure(outcome, wording);
    EXPECT_FALSE(status.ok()) << c.message;
    EXPECT_EQ(status.message(), c.message);
  }
  EXPECT_TRUE(call_failure(CallOutcome{}, wording).ok());

  const StepWording numbered{Status::Error("failure"), ErrorCode::kVersionsException, "",
                             Status::Error("system"), Status::Error("other")};
  CallOutcome raised;
  raised.result = CallResult::kException;
  raised.exception = "NOT_FOUND";
  const Status status = call_failure(raised, numbered);
  EXPECT_EQ(status.code(), ErrorCode::kVersionsException);
  EXPECT_EQ(status.message(), "Error 1012: Exception.: NOT_FOUND");
}

}  // namespace

}  // namespace velotrix
