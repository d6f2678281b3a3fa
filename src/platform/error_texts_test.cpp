#include "platform/error_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velotrix {

namespace {

struct TextCase {
  ErrorCode code;
  std::initializer_list<std::string_view> details;
  const char* text;
};

// Every code, with the text its error document shows.
const TextCase kTextCases[] = {
    {ErrorCode::kProfileNameMissing, {}, "Error 1001: Parameter for Profile-Name is missing !"},
    {ErrorCode::kProfileMissing, {"PRD.P00"}, "Error 1002: Profile PRD.P00 is missing..."},
    {ErrorCode::kProfileMissing,
     {"C:\\Sensors\\PRD.P00"},
     "Error 1002: Profile C:\\Sensors\\PRD.P00 is missing..."},
    {ErrorCode::kInvalidParameters,
     {"PRD.P00"},
     "Error 1003: Invalid Parameter(s) at PRD.P00 found..."},
    {ErrorCode::kInvalidPassword,
     {"PRD.P00"},
     "Error 1004: Invalid Password in Profile PRD.P00 found..."},
    {ErrorCode::kWrongPassword,
     {"PRD.P00"},
     "Error 1005: Wrong Password in Profile PRD.P00 found..."},
    {ErrorCode::kUsernameMissing,
     {"PRD.P00"},
     "Error 1006: Username in Profile PRD.P00 is missing..."},
    {ErrorCode::kPasswordMissing,
     {"PRD.P00"},
     "Error 1007: Password in Profile PRD.P00 is missing..."},
    {ErrorCode::kInvalidDialect, {"Fancy"}, "Error 1008: Invalid Output-Dialect Fancy found..."},
    {ErrorCode::kInvalidKeyFile,
     {"Velotrix.Key"},
     "Error 1009: Invalid Key-File Velotrix.Key found..."},
    {ErrorCode::kLibraryNotLoaded,
     {"C:\\EXEXML\\sapnwrfc.dll: not a 32-bit DLL (error 193)"},
     "Error 1010: RFC-Library not loaded - C:\\EXEXML\\sapnwrfc.dll: not a 32-bit DLL (error 193) "
     "!"},
    {ErrorCode::kOpenFailed, {"PRD"}, "Error 1011: RFC-Open for PRD failed !"},
    {ErrorCode::kVersionsException, {"NOT_FOUND"}, "Error 1012: Exception.: NOT_FOUND"},
    {ErrorCode::kVersionsSysException, {}, "Error 1013: Sys-Exception raised !"},
    {ErrorCode::kVersionsRfcFailure, {}, "Error 1014: RFC-Failure raised !"},
    {ErrorCode::kVersionsOtherFailure, {}, "Error 1015: Other Failure raised !"},
    {ErrorCode::kNoAnswer, {"PRD", "50"}, "Error 1016: No answer from PRD within 50 s !"},
    {ErrorCode::kInvalidTimeout, {"0"}, "Error 1017: Invalid Timeout 0 found..."},
    {ErrorCode::kInvalidRfcLibrary,
     {"CLASSIK"},
     "Error 1018: Invalid RFC-Library CLASSIK found..."},
    {ErrorCode::kLibraryFailed, {"RfcCall"}, "Error 1019: RFC-Library failed in RfcCall !"},
    {ErrorCode::kInputTooLong,
     {"4096"},
     "Error 1020: Parameters on Standard-Input exceed 4096 Bytes !"},
    {ErrorCode::kGlobalProfileMissing,
     {"SAP Cartulan.Gbl"},
     "Error 10x1: ProFile SAP Cartulan.Gbl is missing..."},
    {ErrorCode::kListingProfileMissing,
     {"Cartulan.Prf"},
     "Error 1024: ProFile Cartulan.Prf is missing..."},
    {ErrorCode::kServerListingMissing, {}, "Error 1025: Global Server Listing missing..."},
    {ErrorCode::kItemMissing, {}, "Error 1026: Global Item Idenification missing..."},
    {ErrorCode::kInvalidSensorAllocation, {}, "Error 1029: Invalid Sensor-Allocation..."},
    {ErrorCode::kGlobalSensorNotFound, {"PROD"}, "Error 1030: Global Sensor PROD not found..."},
    {ErrorCode::kSensorDirNotEntered,
     {"/opt/paessler/share/scripts/"},
     "Error 1031: Sensor-Directory /opt/paessler/share/scripts/ cannot be entered !"},
    {ErrorCode::kSensorDirNotWritable,
     {"/opt/paessler/share/scripts/"},
     "Error 1032: Sensor-Directory /opt/paessler/share/scripts/ is not writable !"},
    {ErrorCode::kSensorDirNotWritable,
     {"/opt/paessler/share/scripts/", " - /tmp/velotrix-65534/1a2b3c4d is a link"},
     "Error 1032: Sensor-Directory /opt/paessler/share/scripts/ is not writable ! - "
     "/tmp/velotrix-65534/1a2b3c4d is a link"},
    {ErrorCode::kUnnumbered, {"RFC Failure raised..."}, "RFC Failure raised..."},
    {ErrorCode::kOk, {}, ""},
};

TEST(ErrorTexts, EveryCodeReadsAsItsDocument) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(error_text(c.code, c.details), c.text) << static_cast<int>(c.code);
  }
}

TEST(ErrorTexts, NumbersAreTheCodesValuesAndUnique) {
  std::set<int> codes;
  for (const TextCase& c : kTextCases) {
    const int value = static_cast<int>(c.code);
    codes.insert(value);
    const std::string_view number = error_number(c.code);
    if (c.code == ErrorCode::kOk || c.code == ErrorCode::kUnnumbered) {
      EXPECT_EQ(number, "") << value;
    } else if (c.code == ErrorCode::kGlobalProfileMissing) {
      EXPECT_EQ(number, "10x1");
    } else {
      EXPECT_EQ(number, std::to_string(value));
    }
    // The text begins with the number it is given.
    if (!number.empty()) {
      EXPECT_EQ(std::string(c.text).substr(0, 6 + number.size() + 2),
                "Error " + std::string(number) + ": ");
    }
  }
  // 1002 and 1032 have two cases; every other code one.
  EXPECT_EQ(codes.size(), std::size(kTextCases) - 2);
}

TEST(ErrorTexts, DetailsFillTheirPlaceholdersOnly) {
  struct Case {
    ErrorCode code;
    std::initializer_list<std::string_view> details;
    const char* text;
  };
  const Case cases[] = {
      // A missing detail leaves its place empty; a further one is not shown.
      {ErrorCode::kNoAnswer, {"PRD"}, "Error 1016: No answer from PRD within  s !"},
      {ErrorCode::kProfileMissing, {}, "Error 1002: Profile  is missing..."},
      {ErrorCode::kOpenFailed, {"PRD", "extra"}, "Error 1011: RFC-Open for PRD failed !"},
      {ErrorCode::kVersionsRfcFailure, {"extra"}, "Error 1014: RFC-Failure raised !"},
      // A detail is taken as it stands, braces and all.
      {ErrorCode::kProfileMissing, {"{2}"}, "Error 1002: Profile {2} is missing..."},
      {ErrorCode::kNoAnswer, {"{2}", "9"}, "Error 1016: No answer from {2} within 9 s !"},
      {ErrorCode::kUnnumbered, {"Exception.: XMB - {1}"}, "Exception.: XMB - {1}"},
      {ErrorCode::kUnnumbered, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(c.code, c.details), c.text);
  }
}

}  // namespace

}  // namespace velotrix
