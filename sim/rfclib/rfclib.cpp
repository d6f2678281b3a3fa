// Provisional stand-in: every open fails. Replaced by the real stand-in.
#include "rfc/rfc_library.h"

#include <cstring>

void RfcEnvironment(const RfcEnvironmentRecord*) {}
RfcHandle RfcOpen(const ConnectionOptions*) { return 0; }
RfcHandle RfcOpenEx(const char*, RfcErrorInfo*) { return 0; }
int RfcInstallStructure(const char*, const RfcStructureElement*, unsigned, RfcTypeHandle* h) {
  *h = 1;
  return 0;
}
int RfcCall(RfcHandle, const char*, const RfcParameter*, const RfcTable*) { return 1; }
int RfcReceive(RfcHandle, const RfcParameter*, const RfcTable*, char**) { return 1; }
void RfcLastError(RfcErrorInfo*) {}
void RfcClose(RfcHandle) {}
ItHandle ItCreate(const char*, unsigned, unsigned, unsigned) { return nullptr; }
unsigned ItFill(ItHandle) { return 0; }
void* ItGetLine(ItHandle, unsigned) { return nullptr; }
int ItDelete(ItHandle) { return 0; }
