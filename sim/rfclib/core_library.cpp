#include "sim/rfclib/core_library.h"

#include "sim/rfclib/standin.h"

void CoreLibrary::RfcEnvironment(const RfcEnvironmentRecord* environment) {
  standin::RfcEnvironment(environment);
}

RfcHandle CoreLibrary::RfcOpen(const ConnectionOptions* options) {
  return standin::RfcOpen(options);
}

RfcHandle CoreLibrary::RfcOpenEx(const char* connect_string, RfcErrorInfo* error) {
  return standin::RfcOpenEx(connect_string, error);
}

int CoreLibrary::RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                                     unsigned element_count, RfcTypeHandle* type_handle) {
  return standin::RfcInstallStructure(name, elements, element_count, type_handle);
}

int CoreLibrary::RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
                         const RfcTable* tables) {
  return standin::RfcCall(handle, function, exporting, tables);
}

int CoreLibrary::RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
                            char** exception) {
  return standin::RfcReceive(handle, importing, tables, exception);
}

void CoreLibrary::RfcLastError(RfcErrorInfo* error) {
  standin::RfcLastError(error);
}

void CoreLibrary::RfcClose(RfcHandle handle) {
  standin::RfcClose(handle);
}

ItHandle CoreLibrary::ItCreate(const char* name, unsigned row_length, unsigned occurs,
                               unsigned memory) {
  return standin::ItCreate(name, row_length, occurs, memory);
}

unsigned CoreLibrary::ItFill(ItHandle table) {
  return standin::ItFill(table);
}

void* CoreLibrary::ItGetLine(ItHandle table, unsigned row_number) {
  return standin::ItGetLine(table, row_number);
}

int CoreLibrary::ItDelete(ItHandle table) {
  return standin::ItDelete(table);
}
