// The sensor's three exit statuses, which the monitor reads together with
// what standard output holds. There are no others.
#ifndef VELOTRIX_PLATFORM_EXIT_STATUS_H_
#define VELOTRIX_PLATFORM_EXIT_STATUS_H_

namespace velotrix {

enum class ExitStatus : int {
  kResult = 0,   // the result document was written
  kAborted = 1,  // the RFC library's error handler ended the run with the RFC error report
  kError = 2,    // an error document, or a document that could not be written whole
};

// The status as the process hands it to the system.
constexpr int exit_code(ExitStatus status) {
  return static_cast<int>(status);
}

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_EXIT_STATUS_H_
