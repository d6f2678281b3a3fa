// A library named and shaped like the NetWeaver RFC library that misbehaves
// on purpose, for the end-to-end cases of a library that blocks or crashes.
// VELOTRIX_MISBEHAVE chooses the fault:
//   hang-load      blocks while the library is loaded
//   hang-unload    blocks while the library is unloaded
//   hang-version, crash-version   in RfcGetVersion
//   hang-open, crash-open         in RfcOpenConnection
//   hang-invoke, crash-invoke     in RfcInvoke
//   hang-close, crash-close       in RfcCloseConnection
// Otherwise every call succeeds except RfcInvoke, which fails plainly with a
// communication failure (with VELOTRIX_MISBEHAVE_FAILURE=abap an ABAP
// runtime failure instead), so that a run gets as far as its first call.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(_WIN32) && defined(__i386__)
#define MISBEHAVING_CALL __stdcall
#else
#define MISBEHAVING_CALL
#endif

#ifdef _WIN32
#define MISBEHAVING_EXPORT extern "C" __declspec(dllexport)
#else
#define MISBEHAVING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace misbehaving {

using Char = char16_t;

struct ErrorInfo {
  int code;
  int group;
  Char key[128];
  Char message[512];
  Char rest[21 + 2 + 4 + 4 * 51];
};

bool chosen(const char* fault) {
  const char* value = std::getenv("VELOTRIX_MISBEHAVE");
  return value != nullptr && std::strcmp(value, fault) == 0;
}

[[noreturn]] void block() {
  for (;;) {
#ifdef _WIN32
    Sleep(INFINITE);
#else
    pause();
#endif
  }
}

// The address is read through a volatile, so that the compiler cannot see
// the null pointer and the store is a real access violation.
int* volatile nowhere = nullptr;

// A sanitizer build would report the store itself instead of letting the
// access violation reach the sensor: the crash is built without the checks.
#if defined(__GNUC__)
__attribute__((no_sanitize("address", "undefined")))
#endif
void crash() {
  *nowhere = 1;
}

void misbehave(const char* hang, const char* fault) {
  if (chosen(hang)) block();
  if (chosen(fault)) crash();
}

void copy(const char16_t* text, Char* to, std::size_t size) {
  std::size_t i = 0;
  for (; text[i] != 0 && i + 1 < size; ++i) to[i] = text[i];
  to[i] = 0;
}

int succeed(ErrorInfo* info) {
  if (info != nullptr) std::memset(info, 0, sizeof *info);
  return 0;
}

int fail(ErrorInfo* info) {
  const char* failure = std::getenv("VELOTRIX_MISBEHAVE_FAILURE");
  const bool abap = failure != nullptr && std::strcmp(failure, "abap") == 0;
  constexpr int kCommunicationFailure = 1;
  constexpr int kAbapRuntimeFailure = 3;
  const int code = abap ? kAbapRuntimeFailure : kCommunicationFailure;
  if (info == nullptr) return code;
  std::memset(info, 0, sizeof *info);
  info->code = code;
  info->group = abap ? 2 : 4;
  copy(abap ? u"RFC_ABAP_RUNTIME_FAILURE" : u"RFC_COMMUNICATION_FAILURE", info->key, 128);
  copy(u"misbehaving library: no partner", info->message, 512);
  return code;
}

// Any address that is no null pointer: the callers only pass it back.
char handle_storage[64];
void* handle() {
  return handle_storage;
}

struct LoadAndUnload {
  LoadAndUnload() {
    if (chosen("hang-load")) block();
  }
  ~LoadAndUnload() {
    if (chosen("hang-unload")) block();
  }
};
const LoadAndUnload load_and_unload;

}  // namespace misbehaving

using misbehaving::ErrorInfo;

MISBEHAVING_EXPORT const char16_t* MISBEHAVING_CALL RfcGetVersion(unsigned* major, unsigned* minor,
                                                                  unsigned* patch) {
  misbehaving::misbehave("hang-version", "crash-version");
  if (major != nullptr) *major = 7500;
  if (minor != nullptr) *minor = 0;
  if (patch != nullptr) *patch = 0;
  return u"7500.0.0";
}

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcOpenConnection(const void*, unsigned,
                                                            ErrorInfo* info) {
  misbehaving::misbehave("hang-open", "crash-open");
  misbehaving::succeed(info);
  return misbehaving::handle();
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcCloseConnection(void*, ErrorInfo* info) {
  misbehaving::misbehave("hang-close", "crash-close");
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcGetFunctionDesc(void*, const char16_t*,
                                                             ErrorInfo* info) {
  misbehaving::succeed(info);
  return misbehaving::handle();
}

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcCreateFunction(void*, ErrorInfo* info) {
  misbehaving::succeed(info);
  return misbehaving::handle();
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcDestroyFunction(void*, ErrorInfo* info) {
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcInvoke(void*, void*, ErrorInfo* info) {
  misbehaving::misbehave("hang-invoke", "crash-invoke");
  return misbehaving::fail(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcSetChars(void*, const char16_t*, const char16_t*,
                                                    unsigned, ErrorInfo* info) {
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetChars(void*, const char16_t*, char16_t* to,
                                                    unsigned length, ErrorInfo* info) {
  for (unsigned i = 0; i < length; ++i) to[i] = u' ';
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcSetBytes(void*, const char16_t*, const unsigned char*,
                                                    unsigned, ErrorInfo* info) {
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetBytes(void*, const char16_t*, unsigned char* to,
                                                    unsigned length, ErrorInfo* info) {
  std::memset(to, 0, length);
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcSetInt(void*, const char16_t*, std::int32_t,
                                                  ErrorInfo* info) {
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetInt(void*, const char16_t*, std::int32_t* value,
                                                  ErrorInfo* info) {
  *value = 0;
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetTable(void*, const char16_t*, void** table,
                                                    ErrorInfo* info) {
  *table = misbehaving::handle();
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetRowCount(void*, unsigned* count, ErrorInfo* info) {
  *count = 0;
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcMoveTo(void*, unsigned, ErrorInfo* info) {
  return misbehaving::succeed(info);
}

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcGetCurrentRow(void*, ErrorInfo* info) {
  misbehaving::succeed(info);
  return misbehaving::handle();
}

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcAppendNewRow(void*, ErrorInfo* info) {
  misbehaving::succeed(info);
  return misbehaving::handle();
}

// The descriptions: every table has a row type, every name is a field or
// parameter of it, of type CHAR and one character long.
struct Description {
  misbehaving::Char name[31];
  int type;
  unsigned lengths[5];
  void* type_handle;
  void* extended;
};

MISBEHAVING_EXPORT void* MISBEHAVING_CALL RfcDescribeType(void*, ErrorInfo* info) {
  misbehaving::succeed(info);
  return misbehaving::handle();
}

MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetFieldDescByName(void*, const char16_t* name,
                                                              Description* description,
                                                              ErrorInfo* info) {
  std::memset(description, 0, sizeof *description);
  misbehaving::copy(name, description->name, 31);
  description->lengths[0] = 1;
  return misbehaving::succeed(info);
}

// RFC_PARAMETER_DESC: 316 bytes on i686, 328 on x86-64, zeroed as a whole.
MISBEHAVING_EXPORT int MISBEHAVING_CALL RfcGetParameterDescByName(void*, const char16_t* name,
                                                                  misbehaving::Char* description,
                                                                  ErrorInfo* info) {
  std::memset(description, 0, sizeof(void*) == 4 ? 316 : 328);
  misbehaving::copy(name, description, 31);
  return misbehaving::succeed(info);
}
