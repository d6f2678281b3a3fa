#include "binding/failure_trace.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

TEST(FailureTrace, BlockInTheClassicForm) {
  struct BlockCase {
    const char* operation;
    const char* reason;
    const char* block;
  };
  const BlockCase cases[] = {
      {"RfcOpen", "partner 'sap01:3300' not reached",
       "**** ERROR RfcOpen 2026-12-18 15:04:05\nERROR       partner 'sap01:3300' not reached\n"},
      {"RfcReceive", "two\r\nlines\n",
       "**** ERROR RfcReceive 2026-12-18 15:04:05\nERROR       two  lines \n"},
      {"RfcCall", "", "**** ERROR RfcCall 2026-12-18 15:04:05\nERROR       \n"},
  };
  for (const BlockCase& c : cases) {
    EXPECT_EQ(failure_trace_block(c.operation, "2026-12-18 15:04:05", c.reason), c.block);
  }
}

}  // namespace

}  // namespace velotrix
