// Opening the RFC connection described by the system profile: through the
// connection options, or through a destination file "SapRfc.<destination>".
#ifndef VELOTRIX_RFC_CONNECTION_H_
#define VELOTRIX_RFC_CONNECTION_H_

#include "rfc/rfc_library.h"

// Returns the connection handle, or 0 when no connection was opened.
RfcHandle open_rfc_connection();

#endif  // VELOTRIX_RFC_CONNECTION_H_
