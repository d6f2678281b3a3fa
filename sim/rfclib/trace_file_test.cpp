#include "sim/rfclib/trace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace standin {

namespace {

TEST(TraceFile, BlockHasTheHeaderAndTheReasonInColumn13) {
  EXPECT_EQ(format_trace_block("RfcOpen", "2024-01-02 03:04:05",
                               "partner '127.0.0.1:3300' not reached", wire::TraceMode::reason, {}),
            "**** ERROR RfcOpen 2024-01-02 03:04:05\n"
            "ERROR       partner '127.0.0.1:3300' not reached\n");
  EXPECT_EQ(format_trace_block("RfcCall", "T", "", wire::TraceMode::reason, {}),
            "**** ERROR RfcCall T\nERROR       \n");
}

TEST(TraceFile, ScriptedLinesReplaceTheReasonLine) {
  EXPECT_EQ(format_trace_block("RfcReceive", "T", "ignored", wire::TraceMode::lines,
                               {"ERROR       one", "     ======> two", ""}),
            "**** ERROR RfcReceive T\nERROR       one\n     ======> two\n\n");
  EXPECT_EQ(format_trace_block("RfcReceive", "T", "ignored", wire::TraceMode::lines, {}),
            "**** ERROR RfcReceive T\n");
  EXPECT_EQ(format_trace_block("RfcReceive", "T", "ignored", wire::TraceMode::none, {"x"}), "");
}

TEST(TraceFile, TimestampIsLocalDateAndTime) {
  EXPECT_TRUE(std::regex_match(
      local_timestamp(),
      std::regex("[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << local_timestamp();
}

TEST(TraceFile, AppendCreatesTheFileAndAddsToIt) {
  const std::string path = ::testing::TempDir() + "trace_file_test.trc";
  std::remove(path.c_str());
  ASSERT_TRUE(append_once(path.c_str(), "first\n"));
  ASSERT_TRUE(append_once(path.c_str(), "second\n"));
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "first\nsecond\n");
  std::remove(path.c_str());
  EXPECT_FALSE(append_once((::testing::TempDir() + "no/such/dir/x").c_str(), "x"));
}

}  // namespace

}  // namespace standin
