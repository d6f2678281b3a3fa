// The last resort for library errors and failed table or structure
// operations: the error block on standard output, then exit status 1.
#ifndef VELOTRIX_RFC_ERROR_HANDLER_H_
#define VELOTRIX_RFC_ERROR_HANDLER_H_

[[noreturn]] void rfc_error_handler(const char* operation);

#endif  // VELOTRIX_RFC_ERROR_HANDLER_H_
