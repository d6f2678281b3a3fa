#include "rfc/structure.h"

#include "rfc/error_handler.h"

namespace velotrix {

void install_structure_once(RfcLibrary* library, const char* name,
                            std::span<const RfcStructureElement> elements,
                            RfcTypeHandle* type_handle) {
  if (*type_handle != 0) return;
  if (library->RfcInstallStructure(name, elements.data(), static_cast<unsigned>(elements.size()),
                                   type_handle) != 0) {
    rfc_error_handler("RfcInstallStructure");
  }
}

}  // namespace velotrix
