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

// The text is built by appending to one string: GCC 12 for i686 warns
// (-Wrestrict, wrongly) on `"." + std::to_string(n)`.
std::string netweaver_version_text(unsigned major, unsigned minor, unsigned patch) {
  if (major < 100 || major > 9999) {
    std::string text = std::to_string(major);
    text.append(".").append(std::to_string(minor));
    text.append(".").append(std::to_string(patch));
    return text;
  }
  // 7500: release 7, then 50; 720: release 7, then 20.
  const unsigned scale = major >= 1000 ? 1000 : 100;
  std::string text = std::to_string(major / scale);
  text.append(".");
  const std::string rest = std::to_string(scale + major % scale).substr(1);
  const bool fourth_digit = rest.size() == 3 && rest[2] != '0';
  text.append(fourth_digit ? rest : rest.substr(0, 2));
  if (minor != 0) text.append(".").append(std::to_string(minor));
  text.append(" PL").append(std::to_string(patch));
  return text;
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
