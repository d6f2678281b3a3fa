// The standard descriptors on Windows: nothing to take. The C runtime marks
// its descriptors 0, 1 and 2 as open at start even when the process got no
// handle for them, so no file the run opens gets their numbers, and a socket
// is a handle of its own, never one of the runtime's descriptors. A write to
// a standard output without a handle fails, and the run ends with exit
// status 2 as on POSIX systems.
#include "platform/standard_descriptors.h"

namespace velotrix {

void take_closed_standard_descriptors() {}

}  // namespace velotrix
