// A helper library that an RFC library stand-in needs, as SAP's RFC library
// needs libsapucum and ICU beside it. It needs a helper of its own.
extern "C" int RfcHelperBaseValue();

extern "C" int RfcHelperValue() {
  return RfcHelperBaseValue() + 1;
}
