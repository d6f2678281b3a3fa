#include "binding/netweaver_binding.h"

const char* netweaver_library_file() {
#ifdef _WIN32
  return "sapnwrfc.dll";
#else
  return "libsapnwrfc.so";
#endif
}

std::unique_ptr<RfcLibrary> bind_netweaver_library(SharedLibrary, std::string* missing,
                                                   std::string*) {
  *missing = "RfcOpenConnection";
  return nullptr;
}
