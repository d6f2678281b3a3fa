// A library named like an RFC library that, while it loads, loads the DLL
// rfcdecoydep by name itself, as a library may load its helpers: the sensor
// must let that search, too, reach only the program's directory and the
// system directory, never the working directory or PATH.
#include <windows.h>

namespace {

struct LateLoad {
  LateLoad() { LoadLibraryW(L"rfcdecoydep.dll"); }
};

const LateLoad late_load;

}  // namespace

extern "C" int RfcDecoyLate() {
  return 0;
}
