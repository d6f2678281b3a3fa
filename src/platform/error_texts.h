// The sensor's numbered error texts, "Error 10xx: ...", in one table: each
// code with the number its error document shows and its text, in which
// {1}, {2} stand for the variable parts (a profile's or a destination's
// name, a value as typed).
#ifndef VELOTRIX_PLATFORM_ERROR_TEXTS_H_
#define VELOTRIX_PLATFORM_ERROR_TEXTS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace velotrix {

// The codes of the numbered errors have the error document's number as
// their value; kGlobalProfileMissing, whose document shows "10x1", has 1021,
// which no document shows.
enum class ErrorCode : int {
  kOk = 0,
  // A failure whose text carries no number, made by the step that failed:
  // "RFC Failure raised...", "Exception.: ...", "Sorry, invalid Path-Usage...".
  kUnnumbered = 1,

  kProfileNameMissing = 1001,       // Parameter for Profile-Name is missing !
  kProfileMissing = 1002,           // Profile {1} is missing...
  kInvalidParameters = 1003,        // Invalid Parameter(s) at {1} found...
  kInvalidPassword = 1004,          // Invalid Password in Profile {1} found...
  kWrongPassword = 1005,            // Wrong Password in Profile {1} found...
  kUsernameMissing = 1006,          // Username in Profile {1} is missing...
  kPasswordMissing = 1007,          // Password in Profile {1} is missing...
  kInvalidDialect = 1008,           // Invalid Output-Dialect {1} found...
  kInvalidKeyFile = 1009,           // Invalid Key-File {1} found...
  kLibraryNotLoaded = 1010,         // RFC-Library not loaded - {1} !
  kOpenFailed = 1011,               // RFC-Open for {1} failed !
  kVersionsException = 1012,        // Exception.: {1}
  kVersionsSysException = 1013,     // Sys-Exception raised !
  kVersionsRfcFailure = 1014,       // RFC-Failure raised !
  kVersionsOtherFailure = 1015,     // Other Failure raised !
  kNoAnswer = 1016,                 // No answer from {1} within {2} s !
  kInvalidTimeout = 1017,           // Invalid Timeout {1} found...
  kInvalidRfcLibrary = 1018,        // Invalid RFC-Library {1} found...
  kGlobalProfileMissing = 1021,     // (10x1) ProFile {1} is missing...
  kListingProfileMissing = 1024,    // ProFile {1} is missing...
  kServerListingMissing = 1025,     // Global Server Listing missing...
  kItemMissing = 1026,              // Global Item Idenification missing...
  kInvalidSensorAllocation = 1029,  // Invalid Sensor-Allocation...
  kGlobalSensorNotFound = 1030,     // Global Sensor {1} not found...
};

// The number the error document shows: "1001" to "1030", and "10x1" for
// kGlobalProfileMissing; empty for kOk and kUnnumbered.
std::string_view error_number(ErrorCode code);

// The error document's text of `code`: "Error <number>: " and the table's
// text, each {n} replaced by the n-th of `details` (nothing where there is
// no n-th). kUnnumbered gives its first detail as it stands; kOk nothing.
std::string error_text(ErrorCode code, std::initializer_list<std::string_view> details = {});

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_ERROR_TEXTS_H_
