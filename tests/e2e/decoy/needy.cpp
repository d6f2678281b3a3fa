// A library named like an RFC library that cannot load without the DLL
// rfcdecoydep: the sensor must find that dependency beside the library or in
// the system directory, never in the working directory or along PATH.
extern "C" int RfcDecoy();

extern "C" int RfcDecoyNeeds() {
  return RfcDecoy();
}
