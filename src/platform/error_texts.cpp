#include "platform/error_texts.h"

#include <cstddef>

namespace velotrix {

namespace {

struct ErrorEntry {
  ErrorCode code;
  std::string_view number;  // empty: the text stands alone, without "Error ...: "
  std::string_view text;    // {1}, {2}: the variable parts
};

// Every text as its error document reads it, blanks, dots and spelling
// included.
constexpr ErrorEntry kErrorTable[] = {
    {ErrorCode::kOk, "", ""},
    {ErrorCode::kUnnumbered, "", "{1}"},
    {ErrorCode::kProfileNameMissing, "1001", "Parameter for Profile-Name is missing !"},
    {ErrorCode::kProfileMissing, "1002", "Profile {1} is missing..."},
    {ErrorCode::kInvalidParameters, "1003", "Invalid Parameter(s) at {1} found..."},
    {ErrorCode::kInvalidPassword, "1004", "Invalid Password in Profile {1} found..."},
    {ErrorCode::kWrongPassword, "1005", "Wrong Password in Profile {1} found..."},
    {ErrorCode::kUsernameMissing, "1006", "Username in Profile {1} is missing..."},
    {ErrorCode::kPasswordMissing, "1007", "Password in Profile {1} is missing..."},
    {ErrorCode::kInvalidDialect, "1008", "Invalid Output-Dialect {1} found..."},
    {ErrorCode::kInvalidKeyFile, "1009", "Invalid Key-File {1} found..."},
    {ErrorCode::kLibraryNotLoaded, "1010", "RFC-Library not loaded - {1} !"},
    {ErrorCode::kOpenFailed, "1011", "RFC-Open for {1} failed !"},
    {ErrorCode::kVersionsException, "1012", "Exception.: {1}"},
    {ErrorCode::kVersionsSysException, "1013", "Sys-Exception raised !"},
    {ErrorCode::kVersionsRfcFailure, "1014", "RFC-Failure raised !"},
    {ErrorCode::kVersionsOtherFailure, "1015", "Other Failure raised !"},
    {ErrorCode::kNoAnswer, "1016", "No answer from {1} within {2} s !"},
    {ErrorCode::kInvalidTimeout, "1017", "Invalid Timeout {1} found..."},
    {ErrorCode::kInvalidRfcLibrary, "1018", "Invalid RFC-Library {1} found..."},
    {ErrorCode::kLibraryFailed, "1019", "RFC-Library failed in {1} !"},
    {ErrorCode::kInputTooLong, "1020", "Parameters on Standard-Input exceed {1} Bytes !"},
    {ErrorCode::kGlobalProfileMissing, "10x1", "ProFile {1} is missing..."},
    {ErrorCode::kListingProfileMissing, "1024", "ProFile {1} is missing..."},
    {ErrorCode::kServerListingMissing, "1025", "Global Server Listing missing..."},
    {ErrorCode::kItemMissing, "1026", "Global Item Idenification missing..."},
    {ErrorCode::kInvalidSensorAllocation, "1029", "Invalid Sensor-Allocation..."},
    {ErrorCode::kGlobalSensorNotFound, "1030", "Global Sensor {1} not found..."},
    {ErrorCode::kSensorDirNotEntered, "1031", "Sensor-Directory {1} cannot be entered !"},
    // {2}: " - " and why the run's private directory cannot take the files
    // instead, where the system has one.
    {ErrorCode::kSensorDirNotWritable, "1032", "Sensor-Directory {1} is not writable !{2}"},
};

const ErrorEntry& entry_of(ErrorCode code) {
  for (const ErrorEntry& entry : kErrorTable) {
    if (entry.code == code) return entry;
  }
  return kErrorTable[0];
}

// "{n}" at `at` of `text` with n from 1 to 9: n; else 0.
std::size_t placeholder_at(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || text[at] != '{' || text[at + 2] != '}') return 0;
  const char digit = text[at + 1];
  return digit >= '1' && digit <= '9' ? static_cast<std::size_t>(digit - '0') : 0;
}

void append_filled(std::string_view text, std::initializer_list<std::string_view> details,
                   std::string* out) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = placeholder_at(text, at);
    if (n == 0) {
      *out += text[at++];
      continue;
    }
    if (n <= details.size()) *out += details.begin()[n - 1];
    at += 3;
  }
}

}  // namespace

std::string_view error_number(ErrorCode code) {
  return entry_of(code).number;
}

std::string error_text(ErrorCode code, std::initializer_list<std::string_view> details) {
  const ErrorEntry& entry = entry_of(code);
  std::string text;
  if (!entry.number.empty()) {
    text += "Error ";
    text += entry.number;
    text += ": ";
  }
  append_filled(entry.text, details, &text);
  return text;
}

}  // namespace velotrix
