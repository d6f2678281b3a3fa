// The stand-ins' core behind the sensor's seam, in-process: tests and tools
// that run the sensor's own call routines against sapsim without loading a
// shared library pass this as their RfcLibrary.
#ifndef VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_
#define VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_

#include "rfc/rfc_library.h"

using namespace velotrix;

class CoreLibrary : public RfcLibrary {
 public:
  void RfcEnvironment(const RfcEnvironmentRecord* environment) override;
  RfcHandle RfcOpen(const ConnectionOptions* options) override;
  RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error) override;
  int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                          unsigned element_count, RfcTypeHandle* type_handle) override;
  int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
              const RfcTable* tables) override;
  int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
                 char** exception) override;
  void RfcLastError(RfcErrorInfo* error) override;
  void RfcClose(RfcHandle handle) override;
  ItHandle ItCreate(const char* name, unsigned row_length, unsigned occurs,
                    unsigned memory) override;
  unsigned ItFill(ItHandle table) override;
  void* ItGetLine(ItHandle table, unsigned row_number) override;
  int ItDelete(ItHandle table) override;
};

#endif  // VELOTRIX_SIM_RFCLIB_CORE_LIBRARY_H_
