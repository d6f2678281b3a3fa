#include "binding/netweaver_binding.h"

#include "binding/netweaver_functions.h"
#include "binding/netweaver_library.h"

namespace velotrix {

const char* netweaver_library_file() {
#ifdef _WIN32
  return "sapnwrfc.dll";
#else
  return "libsapnwrfc.so";
#endif
}

std::unique_ptr<RfcLibrary> bind_netweaver_library(SharedLibrary library, std::string* missing,
                                                   std::string* version) {
  NetWeaverFunctions functions;
  const auto lookup = [&library](const char* name) { return library.function(name); };
  if (!resolve_netweaver_functions(lookup, &functions, missing)) return nullptr;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  functions.get_version(&major, &minor, &patch);
  *version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  return std::make_unique<NetWeaverLibrary>(functions, std::move(library));
}

}  // namespace velotrix
