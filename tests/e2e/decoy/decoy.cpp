// A library named like an RFC library that the sensor must never load from
// where the end-to-end cases put it (the working directory, a directory on
// PATH). Loaded anyway, it leaves the file DECOY_LOADED in the working
// directory; it has none of the functions the sensor resolves but one.
#include <cstdio>

namespace {

struct LoadMarker {
  LoadMarker() {
    if (std::FILE* file = std::fopen("DECOY_LOADED", "wb")) std::fclose(file);
  }
};

const LoadMarker marker;

}  // namespace

extern "C" int RfcDecoy() {
  return 0;
}
