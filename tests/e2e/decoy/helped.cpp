// What makes a stand-in a helped one: while it loads it calls into the
// helper library, which it is linked against without a run path, so that it
// loads only when the helper is found where the loader is let to look.
extern "C" int RfcHelperValue();

namespace {

struct HelperCheck {
  HelperCheck() : value(RfcHelperValue()) {}
  int value;
};

const HelperCheck helper_check;

}  // namespace
