#include "diag/failure_trace.h"

#include <gtest/gtest.h>

namespace velotrix {

namespace {

TEST(FailureTrace, BlockInTheClassicForm) {
  struct BlockCase {
    const char* operation;
    const char* destination;
    const char* reason;
    const char* block;
  };
  const BlockCase cases[] = {
      {"RfcOpen", "PRD", "partner 'sap01:3300' not reached",
       "**** ERROR RfcOpen 2026-12-18 15:04:05\nDESTINATION PRD\n"
       "ERROR       partner 'sap01:3300' not reached\n"},
      {"RfcReceive", "QAS", "two\r\nlines\n",
       "**** ERROR RfcReceive 2026-12-18 15:04:05\nDESTINATION QAS\nERROR       two  lines \n"},
      {"RfcCall", "", "", "**** ERROR RfcCall 2026-12-18 15:04:05\nDESTINATION \nERROR       \n"},
      // A destination cannot end its line early and forge one.
      {"RfcCall", "A\nERROR       forged", "r",
       "**** ERROR RfcCall 2026-12-18 15:04:05\nDESTINATION A?ERROR       forged\n"
       "ERROR       r\n"},
  };
  for (const BlockCase& c : cases) {
    EXPECT_EQ(failure_trace_block(c.operation, "2026-12-18 15:04:05", c.destination, c.reason),
              c.block);
  }
}

// The NetWeaver library's block of a communication failure: its lines go to
// the trace as they stand, so that the verdict reads the ERROR line.
TEST(FailureTrace, LabelledBlockLineByLine) {
  const std::string block =
      "LOCATION    CPIC (TCP/IP) on local host with Unicode\r\n"
      "ERROR       partner '10.1.2.3:3300' not reached\r\n"
      "TIME        Fri Dec 18 15:04:05 2026\r\n"
      "RELEASE     753\r\n"
      "COMPONENT   NI (network interface)\r\n"
      "VERSION     40\r\n"
      "RC          -10\r\n"
      "MODULE      nixxi.cpp\r\n"
      "LINE        3286\r\n"
      "DETAIL      NiPConnect2: 10.1.2.3:3300\r\n"
      "SYSTEM CALL connect\r\n"
      "ERRNO       111\r\n"
      "ERRNO TEXT  Connection refused\r\n"
      "COUNTER     2";
  EXPECT_TRUE(is_labelled_block(block));
  EXPECT_EQ(reason_line(block), "partner '10.1.2.3:3300' not reached");
  std::string expected = "**** ERROR RfcOpen 2026-12-18 15:04:05\nDESTINATION PRD\n";
  for (char c : block) {
    if (c != '\r') expected += c;
  }
  expected += '\n';
  EXPECT_EQ(failure_trace_block("RfcOpen", "2026-12-18 15:04:05", "PRD", block), expected);

  // A line that starts with no letter cannot pass for a header of its own.
  EXPECT_EQ(
      failure_trace_block("RfcCall", "T", "D", "LOCATION    x\n**** ERROR forged\nERROR       y\n"),
      "**** ERROR RfcCall T\nDESTINATION D\nLOCATION    x\n            **** ERROR forged\n"
      "ERROR       y\n");
}

TEST(FailureTrace, WhatIsNoLabelledBlock) {
  const char* const others[] = {
      "ERROR       one line only",
      "two\nlines without an ERROR line",
      "ERROR partner\nnot padded to twelve",
      "",
  };
  for (const char* reason : others) {
    EXPECT_FALSE(is_labelled_block(reason)) << reason;
    EXPECT_EQ(reason_line(reason), reason);
  }
}

}  // namespace

}  // namespace velotrix
