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
// their value; their texts are in the table of error_texts.cpp.
enum class ErrorCode : int {
  kOk = 0,
  // A failure whose text carries no number, made by the step that failed:
  // "RFC Failure raised...", "Exception.: ...", "Sorry, invalid Path-Usage...".
  kUnnumbered = 1,

  kProfileNameMissing = 1001,
  kProfileMissing = 1002,
  kInvalidParameters = 1003,
  kInvalidPassword = 1004,
  kWrongPassword = 1005,
  kUsernameMissing = 1006,
  kPasswordMissing = 1007,
  kInvalidDialect = 1008,
  kInvalidKeyFile = 1009,
  kLibraryNotLoaded = 1010,
  kOpenFailed = 1011,
  kVersionsException = 1012,
  kVersionsSysException = 1013,
  kVersionsRfcFailure = 1014,
  kVersionsOtherFailure = 1015,
  kNoAnswer = 1016,
  kInvalidTimeout = 1017,
  kInvalidRfcLibrary = 1018,
  kLibraryFailed = 1019,
  kInputTooLong = 1020,          // parameters on standard input beyond their limit
  kGlobalProfileMissing = 1021,  // its document shows "10x1", and none shows 1021
  kListingProfileMissing = 1024,
  kServerListingMissing = 1025,
  kItemMissing = 1026,
  kInvalidSensorAllocation = 1029,
  kGlobalSensorNotFound = 1030,
  // The program's own directory, the sensor directory of a start that reads
  // its parameters from standard input.
  kSensorDirNotEntered = 1031,
  kSensorDirNotWritable = 1032,
};

// The number the error document shows: "1001" to "1032", and "10x1" for
// kGlobalProfileMissing; empty for kOk and kUnnumbered.
std::string_view error_number(ErrorCode code);

// The error document's text of `code`: "Error <number>: " and the table's
// text, each {n} replaced by the n-th of `details` (nothing where there is
// no n-th). kUnnumbered gives its first detail as it stands; kOk nothing.
std::string error_text(ErrorCode code, std::initializer_list<std::string_view> details = {});

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_ERROR_TEXTS_H_
