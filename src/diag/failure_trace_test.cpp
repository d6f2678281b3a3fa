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

// SAP's shape of the block: a line end first, and a long value wrapped onto
// continuation lines of 12 blanks, which belong to the label above them.
// The reason is the ERROR value with its continuation lines joined by one
// blank; no other label's lines join it.
TEST(FailureTrace, WrappedValuesJoinTheirLabel) {
  struct ReasonCase {
    const char* name;
    const char* block;
    const char* reason;
  };
  const ReasonCase cases[] = {
      {"the ERROR value on two lines, LOCATION wrapped as well",
       "\nLOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with\n"
       "            Unicode\n"
       "ERROR       connection to partner 'sapprd-ci.east.example.com:3300'\n"
       "            broken\n"
       "TIME        Fri Dec 18 15:04:05 2026\n"
       "COUNTER     2",
       "connection to partner 'sapprd-ci.east.example.com:3300' broken"},
      {"three lines, with CR LF line ends",
       "\r\nLOCATION    CPIC (TCP/IP) on local host with Unicode\r\n"
       "ERROR       the message received is not from a message server, are you\r\n"
       "            really connected to the message server? Check the connection\r\n"
       "            parameters\r\n"
       "TIME        Fri Dec 18 15:04:05 2026\r\n",
       "the message received is not from a message server, are you really connected to the "
       "message server? Check the connection parameters"},
      {"the continuation of the next label does not join",
       "\nLOCATION    CPIC (TCP/IP) on local host with Unicode\n"
       "ERROR       partner '10.1.2.3:3300' not reached\n"
       "DETAIL      NiPConnect2: 10.1.2.3:3300, a detail of the failure long\n"
       "            enough to wrap onto a line of its own\n",
       "partner '10.1.2.3:3300' not reached"},
      {"the ERROR line last, blanks at the join made one",
       "\nLOCATION    x\nERROR       partner 'a:3300'   \n               broken   ",
       "partner 'a:3300' broken"},
      {"a continuation line of blanks only adds nothing",
       "\nLOCATION    x\nERROR       partner 'a:3300'\n            \n            broken\nRC 1",
       "partner 'a:3300' broken"},
      {"an ERROR value that starts on the next line",
       "\nLOCATION    x\nERROR       \n            partner 'a:3300' broken\nRC          -6",
       "partner 'a:3300' broken"},
      {"a line of fewer blanks is no continuation",
       "\nLOCATION    x\nERROR       partner 'a:3300'\n           broken\n", "partner 'a:3300'"},
      {"no leading line end, as before",
       "LOCATION    x\nERROR       connection to partner 'a:3300'\n            broken",
       "connection to partner 'a:3300' broken"},
  };
  for (const ReasonCase& c : cases) {
    EXPECT_TRUE(is_labelled_block(c.block)) << c.name;
    EXPECT_EQ(reason_line(c.block), c.reason) << c.name;
  }
}

// The block the sensor writes of SAP's shape: no empty line for the line end
// it starts with, and the continuation lines as they came, at column 13.
TEST(FailureTrace, SapsBlockLineByLine) {
  struct TraceCase {
    const char* name;
    const char* reason;
    const char* lines;  // what follows the DESTINATION line
  };
  const TraceCase cases[] = {
      {"wrapped ERROR and LOCATION values",
       "\nLOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with\n"
       "            Unicode\n"
       "ERROR       connection to partner 'sapprd-ci.east.example.com:3300'\n"
       "            broken\n"
       "COUNTER     2",
       "LOCATION    CPIC (TCP/IP) on local host monitor-0042.example.com with\n"
       "            Unicode\n"
       "ERROR       connection to partner 'sapprd-ci.east.example.com:3300'\n"
       "            broken\n"
       "COUNTER     2\n"},
      {"several line ends first, CR LF",
       "\r\n\r\nLOCATION    x\r\nERROR       y\r\n            z\r\n",
       "LOCATION    x\nERROR       y\n            z\n"},
      {"a line of fewer blanks is still indented",
       "\nLOCATION    x\nERROR       y\n  **** ERROR forged\n",
       "LOCATION    x\nERROR       y\n              **** ERROR forged\n"},
  };
  for (const TraceCase& c : cases) {
    EXPECT_EQ(failure_trace_block("RfcOpen", "T", "PRD", c.reason),
              std::string("**** ERROR RfcOpen T\nDESTINATION PRD\n") + c.lines)
        << c.name;
  }
}

TEST(FailureTrace, WhatIsNoLabelledBlock) {
  const char* const others[] = {
      "ERROR       one line only",
      "two\nlines without an ERROR line",
      "ERROR partner\nnot padded to twelve",
      "\nERROR       one line after a line end",
      "\n\n",
      "",
  };
  for (const char* reason : others) {
    EXPECT_FALSE(is_labelled_block(reason)) << reason;
    EXPECT_EQ(reason_line(reason), reason);
  }
}

}  // namespace

}  // namespace velotrix
