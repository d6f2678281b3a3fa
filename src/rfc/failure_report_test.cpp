#include "rfc/failure_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "output/document.h"

namespace velotrix {

namespace {

RfcFailure failure_of(FailureKind kind, FailedStep step, std::string reason = "") {
  RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.reason = std::move(reason);
  return failure;
}

TEST(StepName, TheClassicLibrarysNameOfEachStep) {
  struct NameCase {
    FailedStep step;
    const char* subject;
    const char* name;
  };
  const NameCase cases[] = {
      {FailedStep::kOpen, "ignored", "RfcOpen"},
      {FailedStep::kOpenDestination, "", "RfcOpenEx"},
      {FailedStep::kSend, "", "RfcCall"},
      {FailedStep::kReceive, "", "RfcReceive"},
      {FailedStep::kCreateTable, "VERSIONS", "ItCreate VERSIONS"},
      {FailedStep::kInstallStructure, "SXMIVERS", "RfcInstallStructure"},
      {FailedStep::kReadRows, "WP_LIST_NAMES", "ItGetLine WP_LIST_NAMES"},
      {FailedStep::kDeleteTable, "VERSIONS", "ItDelete VERSIONS"},
      {FailedStep::kInLibrary, "RfcClose", "RfcClose"},
      {FailedStep::kInLibrary, "", ""},
  };
  for (const NameCase& c : cases) {
    RfcFailure failure = failure_of(FailureKind::kLibraryFault, c.step);
    failure.subject = c.subject;
    EXPECT_EQ(step_name(failure), c.name) << c.name;
  }
}

TEST(StepOfOperation, TheCallsTwoStepsByName) {
  EXPECT_EQ(step_of_operation("RfcCall"), FailedStep::kSend);
  EXPECT_EQ(step_of_operation("RfcReceive"), FailedStep::kReceive);
  for (const char* other : {"RfcOpen", "RfcClose", "rfccall", "RfcCall ", ""}) {
    EXPECT_EQ(step_of_operation(other), FailedStep::kInLibrary) << other;
  }
}

// Without the classic library's record, the block shows one in its form:
// the key that library gives the same failure, status and internal status
// empty, the reason's line as the message.
TEST(ShownRecord, ClassicKeysPerKindAndStep) {
  struct KeyCase {
    FailureKind kind;
    FailedStep step;
    const char* key;
  };
  constexpr const char* kCommunication = "RFC_ERROR_COMMUNICATION";
  constexpr const char* kLogon = "RFC_ERROR_LOGON_FAILURE";
  constexpr const char* kApplication = "RFC_ERROR_APPLICATION_EXCEPTION";
  constexpr const char* kSystem = "RFC_ERROR_SYSTEM_FAILURE";
  const KeyCase cases[] = {
      // Opens: a refused logon, or no connection whatever the reason.
      {FailureKind::kLogonRefused, FailedStep::kOpen, kLogon},
      {FailureKind::kLogonRefused, FailedStep::kOpenDestination, kLogon},
      {FailureKind::kConnectionBroken, FailedStep::kOpen, kCommunication},
      {FailureKind::kConnectionBroken, FailedStep::kOpenDestination, kCommunication},
      {FailureKind::kRejected, FailedStep::kOpen, kCommunication},
      {FailureKind::kRejected, FailedStep::kOpenDestination, kCommunication},
      {FailureKind::kSystemException, FailedStep::kOpen, kCommunication},
      // Calls: a broken connection, an ABAP exception, any other failure.
      {FailureKind::kConnectionBroken, FailedStep::kSend, kCommunication},
      {FailureKind::kConnectionBroken, FailedStep::kReceive, kCommunication},
      {FailureKind::kConnectionBroken, FailedStep::kInLibrary, kCommunication},
      {FailureKind::kAbapException, FailedStep::kReceive, kApplication},
      {FailureKind::kAbapException, FailedStep::kSend, kApplication},
      {FailureKind::kSystemException, FailedStep::kReceive, kSystem},
      {FailureKind::kSystemException, FailedStep::kSend, kSystem},
      {FailureKind::kRejected, FailedStep::kSend, kSystem},
      {FailureKind::kRejected, FailedStep::kReceive, kSystem},
      {FailureKind::kOtherCode, FailedStep::kReceive, kSystem},
      {FailureKind::kLogonRefused, FailedStep::kReceive, kSystem},
      {FailureKind::kLibraryFault, FailedStep::kDeleteTable, kSystem},
  };
  for (const KeyCase& c : cases) {
    const RfcFailure failure =
        failure_of(c.kind, c.step, "LOCATION    CPIC\r\nERROR       partner broken\r\n");
    const LibraryRecord record = shown_record(failure);
    const std::string where =
        std::to_string(static_cast<int>(c.kind)) + "/" + std::to_string(static_cast<int>(c.step));
    EXPECT_EQ(record.key, c.key) << where;
    EXPECT_EQ(record.status, "") << where;
    EXPECT_EQ(record.message, "partner broken") << where;
    EXPECT_EQ(record.internal_status, "") << where;
  }
}

TEST(ShownRecord, TheClassicLibrarysOwnRecordVerbatim) {
  RfcFailure failure = failure_of(FailureKind::kConnectionBroken, FailedStep::kReceive, "other");
  failure.record = LibraryRecord{"RFC_ERROR_COMMUNICATION", "CLOSED", "connection closed\r\n", "1"};
  const LibraryRecord record = shown_record(failure);
  EXPECT_EQ(record.key, "RFC_ERROR_COMMUNICATION");
  EXPECT_EQ(record.status, "CLOSED");
  EXPECT_EQ(record.message, "connection closed\r\n");
  EXPECT_EQ(record.internal_status, "1");
}

struct VerdictCase {
  const char* what;
  std::string reason;
  bool traced;
  std::string verdict;
};

// The verdict a failed step's document adds: the reason in one line, or,
// when the library gave none, where to look.
TEST(TraceVerdict, TheReasonOrWhereToLook) {
  const std::string long_reason(87, 'r');
  const VerdictCase cases[] = {
      {"a reason", "partner down", false, " - partner down"},
      {"a reason, traced", "partner down", true, " - partner down"},
      {"no reason, traced", "", true, " - Please Check Trace-File !"},
      {"no reason, not traced", "", false, " - Look for Trace-File"},
      {"a labelled block: its ERROR line",
       "LOCATION    CPIC (TCP/IP) on local host\r\nERROR       partner '10.1.2.3:3300' not "
       "reached\r\nTIME        Fri Dec 18 15:04:05 2026\r\nCOUNTER     2",
       true, " - partner '10.1.2.3:3300' not reached"},
      {"SAP's shape: a line end first, the ERROR value wrapped",
       "\nLOCATION    CPIC (TCP/IP) on local host with Unicode\nERROR       connection to "
       "partner 'sapprd-ci.east.example.com:3300'\n            broken\nCOUNTER     2",
       true, " - connection to partner 'sapprd-ci.east.example.com:3300' broken"},
      {"a wrapped ERROR value joined, then cut at 87",
       "\nLOCATION    CPIC (TCP/IP) on local host with Unicode\nERROR       connection to "
       "partner\n            'sap-prd-central-instance.datacenter-east.example.com:3300'\n"
       "            broken\nCOUNTER     2",
       true,
       " - connection to partner 'sap-prd-central-instance.datacenter-east.example.com:3300' "
       "broke"},
      {"a labelled block with an empty ERROR line", "LOCATION    x\nERROR       \n", true,
       " - Please Check Trace-File !"},
      {"a label of eight characters is no ERROR line", "LOCATION    x\nERROR xy\n", true,
       " - LOCATION    x ERROR xy "},
      {"one line in the form of an ERROR line", "ERROR       one line only", false,
       " - ERROR       one line only"},
      {"line ends become blanks", "two\r\nlines\n", false, " - two  lines "},
      {"a lone CR too", "a\rb", false, " - a b"},
      {"the reason ends at a NUL byte", std::string("ab\0cd", 5), false, " - ab"},
      {"a NUL byte first: no reason", std::string("\0cd", 3), false, " - Look for Trace-File"},
      {"what a trace line holds after its label", long_reason, false, " - " + long_reason},
      {"cut to it", long_reason + "tail", false, " - " + long_reason},
      {"8-bit bytes stay", "Verbindung gest\xf6rt", false, " - Verbindung gest\xf6rt"},
  };
  for (const VerdictCase& c : cases) {
    RfcFailure failure = failure_of(FailureKind::kRejected, FailedStep::kReceive, c.reason);
    failure.traced = c.traced;
    EXPECT_EQ(trace_verdict(failure, verdict_width(Dialect::kExexml)), c.verdict) << c.what;
  }
}

// The dialects that cut a reason cut it at 87 characters; ScriptV2, whose
// message holds 2000, takes it whole.
TEST(TraceVerdict, TheReasonsWidthByDialect) {
  const std::string reason(300, 'r');
  const RfcFailure failure = failure_of(FailureKind::kRejected, FailedStep::kReceive, reason);
  const Dialect cutting[] = {Dialect::kExexml, Dialect::kQuillon, Dialect::kBrackett,
                             Dialect::kVestral, Dialect::kPlinset};
  for (const Dialect dialect : cutting) {
    EXPECT_EQ(trace_verdict(failure, verdict_width(dialect)), " - " + reason.substr(0, 87));
  }
  EXPECT_EQ(trace_verdict(failure, verdict_width(Dialect::kScriptV2)), " - " + reason);
}

TEST(FailureReason, TheReasonInOneLine) {
  const VerdictCase cases[] = {
      {"as it stands", "partner down", false, "partner down"},
      {"a labelled block's ERROR line",
       "LOCATION    CPIC\nERROR       partner broken\nCOUNTER     2", false, "partner broken"},
      {"its ERROR value with the continuation lines, joined, not cut",
       "\nLOCATION    CPIC\nERROR       connection to partner\n"
       "            'sap-prd-central-instance.datacenter-east.example.com:3300'\n"
       "            broken\nCOUNTER     2",
       false,
       "connection to partner 'sap-prd-central-instance.datacenter-east.example.com:3300' "
       "broken"},
      {"line breaks become blanks", "a\r\nb\n", false, "a  b "},
      {"up to a NUL byte", std::string("a\0b", 3), false, "a"},
      {"not cut", std::string(300, 'm'), false, std::string(300, 'm')},
  };
  for (const VerdictCase& c : cases) {
    EXPECT_EQ(failure_reason(failure_of(FailureKind::kRejected, FailedStep::kSend, c.reason)),
              c.verdict)
        << c.what;
  }
}

// The error block ends the run's output: each field of the record cut to
// the classic record's width; in ScriptV2 an error document in its place.
// It finishes the output for the whole process, so each case runs in a
// process of its own, which exits with the block's status when standard
// output got exactly the text expected.
TEST(WriteErrorBlockDeathTest, TheBlockAndItsStatus) {
  RfcFailure fault = failure_of(FailureKind::kLibraryFault, FailedStep::kDeleteTable);
  fault.subject = "VERSIONS";
  fault.record = LibraryRecord{"KEY", "", "what went wrong", ""};
  RfcFailure long_fields = failure_of(FailureKind::kConnectionBroken, FailedStep::kReceive);
  long_fields.record = LibraryRecord{std::string(40, 'K'), std::string(130, 'S'),
                                     std::string(260, 'M'), std::string(130, 'I')};
  const RfcFailure broken = failure_of(FailureKind::kConnectionBroken, FailedStep::kSend,
                                       "LOCATION    CPIC\nERROR       partner broken");
  struct BlockCase {
    const char* what;
    RfcFailure failure;
    Dialect dialect;
    std::string output;
    int status;
  };
  const std::string closing = "\n* Programm aborted...\n* Error at EoXput-File...\n";
  const BlockCase cases[] = {
      {"the classic library's record", fault, Dialect::kExexml,
       "RFC error\noperation/code  : ItDelete VERSIONS\nkey             : KEY\n"
       "status          : \nmessage         : what went wrong\ninternal status : \n" +
           closing,
       1},
      {"each field cut to its width", long_fields, Dialect::kBrackett,
       "RFC error\noperation/code  : RfcReceive\nkey             : " + std::string(32, 'K') +
           "\nstatus          : " + std::string(127, 'S') + "\nmessage         : " +
           std::string(255, 'M') + "\ninternal status : " + std::string(127, 'I') + "\n" + closing,
       1},
      {"a record in the classic form", broken, Dialect::kExexml,
       "RFC error\noperation/code  : RfcCall\nkey             : RFC_ERROR_COMMUNICATION\n"
       "status          : \nmessage         : partner broken\ninternal status : \n" +
           closing,
       1},
      {"ScriptV2: an error document", fault, Dialect::kScriptV2,
       error_document(Dialect::kScriptV2, "RFC error at ItDelete VERSIONS: what went wrong"), 0},
  };
  for (const BlockCase& c : cases) {
    EXPECT_EXIT(
        {
          testing::internal::CaptureStdout();
          const ExitStatus status = write_error_block(c.failure, c.dialect, nullptr);
          const std::string output = testing::internal::GetCapturedStdout();
          if (output != c.output) {
            std::fprintf(stderr, "unexpected output:\n%s\n", output.c_str());
            std::_Exit(99);
          }
          std::_Exit(exit_code(status));
        },
        testing::ExitedWithCode(c.status), "")
        << c.what;
  }
}

}  // namespace

}  // namespace velotrix
