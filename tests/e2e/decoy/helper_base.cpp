// The helper library's own helper: a library that a library beside an RFC
// library needs in turn, as SAP's libsapucum needs the ICU data library.
// Linked without a run path, it is found only where the sensor lets the
// loader find it.
extern "C" int RfcHelperBaseValue() {
  return 41;
}
