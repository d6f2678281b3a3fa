#include "rfc/call_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The rows hold the values of the used fields alone, in the fields' order.
TEST(CallTable, UsedFieldsAreTheColumnsOfItsRows) {
  const CallTable table = call_table("WP_LIST_NAMES", "WPLISTNMS",
                                     {{"WP_NO", ValueType::kChar, 2, false},
                                      {"WP_TYP", ValueType::kChar, 3},
                                      {"WP_PID", ValueType::kChar, 8, false},
                                      {"WP_MANDT", ValueType::kChar, 3},
                                      {"WP_BNAME", ValueType::kChar, 12}});
  EXPECT_EQ(table.row_length(), 28u) << "the dictionary's row, unused fields too";
  EXPECT_EQ(table.columns(), 3u);
  struct ColumnCase {
    const char* name;
    std::size_t column;
  };
  const ColumnCase cases[] = {
      {"WP_TYP", 0}, {"WP_MANDT", 1}, {"WP_BNAME", 2}, {"WP_NO", 3},  // not used: no column
      {"WP_PID", 3}, {"NONE", 3},     {"wp_typ", 3},   {"", 3},
  };
  for (const ColumnCase& c : cases) EXPECT_EQ(table.column(c.name), c.column) << c.name;

  const CallTable versions =
      call_table("VERSIONS", "SXMIVERS",
                 {{"INTERFACE", ValueType::kChar, 3}, {"VERSION", ValueType::kChar, 10}});
  EXPECT_EQ(versions.row_length(), 13u);
  EXPECT_EQ(versions.columns(), 2u);
  EXPECT_EQ(versions.column("VERSION"), 1u);
  EXPECT_EQ(versions.column("NONE"), 2u);
  EXPECT_EQ(call_table("EMPTY", "NONE", {}).columns(), 0u);
}

TEST(RowValue, TheValueAtAColumnOrNone) {
  struct ValueCase {
    CallRow row;
    std::size_t column;
    const char* value;
  };
  const std::vector<ValueCase> cases = {
      {{"XMB", "0.1       "}, 0, "XMB"},
      {{"XMB", "0.1       "}, 1, "0.1       "},
      {{"XMB", "0.1       "}, 2, ""},
      {{"XMB"}, 1, ""},
      {{}, 0, ""},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(row_value(c.row, c.column), c.value) << c.column << " of " << c.row.size();
  }
}

RfcFailure failure_of(FailureKind kind, FailedStep step = FailedStep::kReceive,
                      const char* exception = "") {
  RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.exception = exception;
  failure.reason = "the library's reason";
  return failure;
}

TEST(StepResult, EachKindInTheStepsWords) {
  const StepWording wording{Status::Error("failure"), ErrorCode::kUnnumbered,
                            "exception: ", Status::Error("system"), Status::Error("other")};
  struct Case {
    FailureKind kind;
    const char* exception;
    const char* message;
  };
  const Case cases[] = {
      {FailureKind::kRejected, "", "failure"},
      {FailureKind::kAbapException, "NOT_LOGGED_ON", "exception: NOT_LOGGED_ON"},
      {FailureKind::kSystemException, "CALL_FUNCTION_NOT_FOUND", "system"},
      {FailureKind::kOtherCode, "", "other"},
      {FailureKind::kLogonRefused, "", "failure"},
      {FailureKind::kConnectionBroken, "", "failure"},
      {FailureKind::kLibraryFault, "", "failure"},
  };
  for (const Case& c : cases) {
    const StepResult result =
        step_result(CallOutcome{failure_of(c.kind, FailedStep::kReceive, c.exception)}, wording);
    EXPECT_FALSE(result.ok()) << c.message;
    EXPECT_FALSE(result.text.ok()) << c.message;
    EXPECT_EQ(result.text.message(), c.message);
    // The library's failure stays behind the text, whole.
    ASSERT_TRUE(result.failure.has_value()) << c.message;
    EXPECT_EQ(result.failure->kind, c.kind) << c.message;
    EXPECT_EQ(result.failure->exception, c.exception) << c.message;
    EXPECT_EQ(result.failure->reason, "the library's reason") << c.message;
  }
  const StepResult ok = step_result(CallOutcome{}, wording);
  EXPECT_TRUE(ok.ok());
  EXPECT_TRUE(ok.text.ok());
  EXPECT_FALSE(ok.ends_run());

  const StepWording numbered{Status::Error("failure"), ErrorCode::kVersionsException, "",
                             Status::Error("system"), Status::Error("other")};
  const StepResult raised = step_result(
      CallOutcome{failure_of(FailureKind::kAbapException, FailedStep::kReceive, "NOT_FOUND")},
      numbered);
  EXPECT_EQ(raised.text.code(), ErrorCode::kVersionsException);
  EXPECT_EQ(raised.text.message(), "Error 1012: Exception.: NOT_FOUND");
}

// No further call can follow a connection that broke during a call, nor a
// fault of the library's own; after a failed open, or any other failure of
// a call, the run goes on.
TEST(StepResult, WhatEndsTheRun) {
  struct EndCase {
    FailureKind kind;
    FailedStep step;
    bool ends_run;
  };
  const EndCase cases[] = {
      {FailureKind::kConnectionBroken, FailedStep::kSend, true},
      {FailureKind::kConnectionBroken, FailedStep::kReceive, true},
      {FailureKind::kConnectionBroken, FailedStep::kInLibrary, true},
      {FailureKind::kConnectionBroken, FailedStep::kOpen, false},
      {FailureKind::kConnectionBroken, FailedStep::kOpenDestination, false},
      {FailureKind::kLibraryFault, FailedStep::kCreateTable, true},
      {FailureKind::kLibraryFault, FailedStep::kInstallStructure, true},
      {FailureKind::kLibraryFault, FailedStep::kReadRows, true},
      {FailureKind::kLibraryFault, FailedStep::kDeleteTable, true},
      {FailureKind::kRejected, FailedStep::kSend, false},
      {FailureKind::kAbapException, FailedStep::kReceive, false},
      {FailureKind::kSystemException, FailedStep::kReceive, false},
      {FailureKind::kOtherCode, FailedStep::kReceive, false},
      {FailureKind::kLogonRefused, FailedStep::kOpen, false},
  };
  const StepWording wording{Status::Error("failure"), ErrorCode::kUnnumbered, "",
                            Status::Error("system"), Status::Error("other")};
  for (const EndCase& c : cases) {
    const RfcFailure failure = failure_of(c.kind, c.step);
    const std::string where =
        std::to_string(static_cast<int>(c.kind)) + "/" + std::to_string(static_cast<int>(c.step));
    EXPECT_EQ(failure.ends_run(), c.ends_run) << where;
    EXPECT_EQ(step_result(CallOutcome{failure}, wording).ends_run(), c.ends_run) << where;
  }
}

}  // namespace

}  // namespace velotrix
