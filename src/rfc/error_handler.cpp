#include "rfc/error_handler.h"

#include "platform/console.h"

void rfc_error_handler(const char*) { end_process(1); }
