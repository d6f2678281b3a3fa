// A library named like an RFC library that the sensor must never load from
// where the end-to-end cases put it (the working directory, a directory on
// PATH). Loaded anyway, it leaves the file DECOY_LOADED in the working
// directory; it has none of the functions the sensor resolves but one. It
// also leaves DECOY_RFC_INI with the value RFC_INI had while it loaded, as a
// library that takes its copy of the environment at that moment sees it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct LoadMarker {
  LoadMarker() {
    if (std::FILE* file = std::fopen("DECOY_LOADED", "wb")) std::fclose(file);
    const char* rfc_ini = std::getenv("RFC_INI");
    if (rfc_ini == nullptr) return;
    if (std::FILE* file = std::fopen("DECOY_RFC_INI", "wb")) {
      std::fwrite(rfc_ini, 1, std::strlen(rfc_ini), file);
      std::fclose(file);
    }
  }
};

const LoadMarker marker;

}  // namespace

extern "C" int RfcDecoy() {
  return 0;
}
