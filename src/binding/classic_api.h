// What the sensor uses of the classic RFC library's C interface, declared in
// our own terms: its records as the library lays them out, its calling
// convention, and the functions the binding resolves by name.
#ifndef VELOTRIX_BINDING_CLASSIC_API_H_
#define VELOTRIX_BINDING_CLASSIC_API_H_

#include <cstddef>
#include <cstring>
#include <string>

namespace velotrix {

// The library's convention: __stdcall on 32-bit Windows, for its functions
// and for the callbacks it is given; the platform's C convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define VELOTRIX_CLASSIC_CALL __attribute__((stdcall))
#else
#define VELOTRIX_CLASSIC_CALL
#endif

namespace classic {

using Handle = unsigned;  // a connection; 0 for none
using Table = void*;      // an internal table
using TypeHandle = unsigned;

// Value type codes of parameters and structure elements.
inline constexpr unsigned kTypeChar = 0;     // fixed-width characters, no NUL
inline constexpr unsigned kTypeBytes = 4;    // raw bytes
inline constexpr unsigned kTypeInteger = 8;  // a four-byte integer

// Return codes of RfcCall and RfcReceive.
inline constexpr int kOk = 0;
inline constexpr int kFailure = 1;
inline constexpr int kException = 2;
inline constexpr int kSystemException = 3;

// The modes of an open's option record.
inline constexpr int kModeServer = 0;   // details: ServerOptions
inline constexpr int kModeGateway = 1;  // details: GatewayOptions

struct Parameter {
  const char* name;
  unsigned name_length;
  unsigned type;
  unsigned value_length;
  void* value;
};

struct TableEntry {
  const char* name;
  unsigned name_length;
  TypeHandle type;
  unsigned row_length;
  Table table;
  int itmode;   // 0: by reference
  int newitab;  // 0
};

struct TypeElement {
  const char* name;
  unsigned type;
  unsigned length;
  unsigned decimals;
  unsigned not_used;
};

struct ErrorInfo {
  char key[33];
  char status[128];
  char message[256];
  char intstat[128];
};

// What RfcOpenEx fills on failure.
struct ErrorInfoEx {
  int group;
  char key[33];
  char message[513];
};

using ErrorHandler = void(VELOTRIX_CLASSIC_CALL*)(char* operation);
using Allocator = void*(VELOTRIX_CLASSIC_CALL*)(void* old_block, std::size_t size);

struct Environment {
  ErrorHandler error_handler;
  Allocator allocator;
};

struct ServerOptions {
  char* host_name;
  int system_number;
  char* gateway_host;
  char* gateway_service;
};

struct GatewayOptions {
  char* gateway_host;
  char* gateway_service;
};

struct Options {
  char* destination;
  int mode;  // kModeServer or kModeGateway
  void* details;
  char* client;
  char* user;
  char* password;
  char* language;
  int trace;
};

using RfcEnvironmentFunction = void(VELOTRIX_CLASSIC_CALL*)(Environment*);
using RfcOpenFunction = Handle(VELOTRIX_CLASSIC_CALL*)(Options*);
using RfcOpenExFunction = Handle(VELOTRIX_CLASSIC_CALL*)(char*, ErrorInfoEx*);
using RfcInstallStructureFunction = int(VELOTRIX_CLASSIC_CALL*)(const char*, TypeElement*, unsigned,
                                                                TypeHandle*);
using RfcCallFunction = int(VELOTRIX_CLASSIC_CALL*)(Handle, const char*, Parameter*, TableEntry*);
using RfcReceiveFunction = int(VELOTRIX_CLASSIC_CALL*)(Handle, Parameter*, TableEntry*, char**);
using RfcLastErrorFunction = int(VELOTRIX_CLASSIC_CALL*)(ErrorInfo*);
using RfcCloseFunction = void(VELOTRIX_CLASSIC_CALL*)(Handle);
using ItCreateFunction = Table(VELOTRIX_CLASSIC_CALL*)(char*, unsigned, unsigned, unsigned);
using ItFillFunction = unsigned(VELOTRIX_CLASSIC_CALL*)(Table);
using ItGetLineFunction = void*(VELOTRIX_CLASSIC_CALL*)(Table, unsigned);
using ItDeleteFunction = int(VELOTRIX_CLASSIC_CALL*)(Table);

// A text field of a record the library filled: up to its NUL, never beyond the field.
template <std::size_t N>
std::string record_text(const char (&field)[N]) {
  const void* nul = std::memchr(field, '\0', N);
  const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - field : N;
  return std::string(field, length);
}

// A text as the library's records and functions take it: they declare
// `char*` but only read it.
inline char* library_text(const std::string& text) {
  return const_cast<char*>(text.c_str());
}

// Every function the binding resolves, in the order of Functions below.
inline constexpr const char* kFunctionNames[] = {
    "RfcEnvironment", "RfcOpen",    "RfcOpenEx",    "RfcInstallStructure",
    "RfcCall",        "RfcReceive", "RfcLastError", "RfcClose",
    "ItCreate",       "ItFill",     "ItGetLine",    "ItDelete"};

struct Functions {
  RfcEnvironmentFunction environment;
  RfcOpenFunction open;
  RfcOpenExFunction open_ex;
  RfcInstallStructureFunction install_structure;
  RfcCallFunction call;
  RfcReceiveFunction receive;
  RfcLastErrorFunction last_error;
  RfcCloseFunction close;
  ItCreateFunction it_create;
  ItFillFunction it_fill;
  ItGetLineFunction it_get_line;
  ItDeleteFunction it_delete;
};

// The layout the library expects, on i686 and on x86-64 alike.
constexpr std::size_t kPointer = sizeof(void*);
static_assert(sizeof(Parameter) == (kPointer == 4 ? 20 : 32));
static_assert(offsetof(Parameter, value) == (kPointer == 4 ? 16 : 24));
static_assert(sizeof(TableEntry) == (kPointer == 4 ? 28 : 40));
static_assert(offsetof(TableEntry, row_length) == (kPointer == 4 ? 12 : 16));
static_assert(offsetof(TableEntry, table) == (kPointer == 4 ? 16 : 24));
static_assert(offsetof(TableEntry, itmode) == (kPointer == 4 ? 20 : 32));
static_assert(sizeof(TypeElement) == (kPointer == 4 ? 20 : 24));
static_assert(offsetof(TypeElement, type) == kPointer);
static_assert(sizeof(ErrorInfo) == 545);
static_assert(offsetof(ErrorInfo, message) == 161);
static_assert(offsetof(ErrorInfo, intstat) == 417);
static_assert(sizeof(ErrorInfoEx) == 552);
static_assert(offsetof(ErrorInfoEx, key) == 4);
static_assert(offsetof(ErrorInfoEx, message) == 37);
static_assert(sizeof(Environment) == 2 * kPointer);
static_assert(sizeof(ServerOptions) == (kPointer == 4 ? 16 : 32));
static_assert(offsetof(ServerOptions, gateway_host) == (kPointer == 4 ? 8 : 16));
static_assert(sizeof(GatewayOptions) == 2 * kPointer);
static_assert(sizeof(Options) == (kPointer == 4 ? 32 : 64));
static_assert(offsetof(Options, details) == (kPointer == 4 ? 8 : 16));
static_assert(offsetof(Options, trace) == (kPointer == 4 ? 28 : 56));
static_assert(sizeof(Functions) == sizeof(kFunctionNames) / sizeof(kFunctionNames[0]) * kPointer);

}  // namespace classic

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_CLASSIC_API_H_
