#include "rfc/connection.h"

RfcHandle open_rfc_connection() { return 0; }
