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

std::string netweaver_version_text(unsigned major, unsigned minor, unsigned patch) {
  if (major < 100 || major > 9999) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }
  // 7500: release 7, then 50; 720: release 7, then 20.
  const unsigned scale = major >= 1000 ? 1000 : 100;
  std::string text = std::to_string(major / scale) + ".";
  const std::string rest = std::to_string(scale + major % scale).substr(1);
  const bool fourth_digit = rest.size() == 3 && rest[2] != '0';
  text += fourth_digit ? rest : rest.substr(0, 2);
  if (minor != 0) text += "." + std::to_string(minor);
  return text + " PL" + std::to_string(patch);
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
  *version = netweaver_version_text(major, minor, patch);
  return std::make_unique<NetWeaverLibrary>(functions, std::move(library));
}

}  // namespace velotrix
