// The classic RFC library's C interface as the classic stand-in exports it:
// the calling convention, the records in their library layout and the
// functions, declared in this project's own words from the library's
// documented interface.
#ifndef VELOTRIX_SIM_RFCLIB_CLASSIC_ABI_H_
#define VELOTRIX_SIM_RFCLIB_CLASSIC_ABI_H_

#include <cstddef>

// __stdcall on 32-bit Windows, the platform's C convention elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define CLASSIC_CALL __attribute__((stdcall))
#else
#define CLASSIC_CALL
#endif

// How the shared library marks its exports.
#if defined(_WIN32)
#define STANDIN_EXPORT __declspec(dllexport)
#else
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace standin::classic {

using Handle = unsigned;  // a connection; 0 is none
using TypeHandle = unsigned;
using TableHandle = void*;

// Return codes of calls.
inline constexpr int kOk = 0;
inline constexpr int kFailure = 1;
inline constexpr int kException = 2;
inline constexpr int kSystemException = 3;

// The environment's callbacks use the library's convention.
using ErrorHandler = void(CLASSIC_CALL*)(char* operation);
using Allocator = void*(CLASSIC_CALL*)(void* old_block, std::size_t size);

struct Environment {
  ErrorHandler error_handler;
  Allocator allocator;
};

// Mode 0: an application server.
struct ServerDetails {
  char* host_name;
  int system_number;
  char* gateway_host;
  char* gateway_service;
};

// Mode 1: R/2 through a gateway.
struct GatewayDetails {
  char* gateway_host;
  char* gateway_service;
};

// The modes of Options.
inline constexpr int kModeServer = 0;
inline constexpr int kModeGateway = 1;

struct Options {
  char* destination;
  int mode;
  void* details;
  char* client;
  char* user;
  char* password;
  char* language;
  int trace;
};

struct Parameter {
  const void* name;
  unsigned name_length;
  unsigned type;
  unsigned value_length;
  void* value;
};

struct Table {
  const void* name;
  unsigned name_length;
  TypeHandle type;
  unsigned row_length;
  TableHandle table;
  int itmode;   // 0: by reference
  int newitab;  // 0
};

struct TypeElement {
  char* name;
  unsigned type;
  unsigned length;
  unsigned decimals;
  unsigned unused;
};

struct ErrorInfo {
  char key[33];
  char status[128];
  char message[256];
  char internal_status[128];
};

struct ErrorInfoEx {
  int group;
  char key[33];
  char message[513];
};

// The group the stand-in gives an open's failure in ErrorInfoEx.
inline constexpr int kGroupLogonFailure = 3;
inline constexpr int kGroupCommunicationFailure = 4;

// The layouts the library's callers rely on, for i686 and x86-64.
#if defined(__i386__)
static_assert(sizeof(Environment) == 8);
static_assert(sizeof(Options) == 32 && offsetof(Options, details) == 8 &&
              offsetof(Options, language) == 24 && offsetof(Options, trace) == 28);
static_assert(sizeof(ServerDetails) == 16 && offsetof(ServerDetails, gateway_service) == 12);
static_assert(sizeof(GatewayDetails) == 8);
static_assert(sizeof(Parameter) == 20 && offsetof(Parameter, value) == 16);
static_assert(sizeof(Table) == 28 && offsetof(Table, row_length) == 12 &&
              offsetof(Table, table) == 16 && offsetof(Table, itmode) == 20 &&
              offsetof(Table, newitab) == 24);
static_assert(sizeof(TypeElement) == 20);
#elif defined(__x86_64__)
static_assert(sizeof(Environment) == 16);
static_assert(sizeof(Options) == 64 && offsetof(Options, details) == 16 &&
              offsetof(Options, language) == 48 && offsetof(Options, trace) == 56);
static_assert(sizeof(ServerDetails) == 32 && offsetof(ServerDetails, gateway_service) == 24);
static_assert(sizeof(GatewayDetails) == 16);
static_assert(sizeof(Parameter) == 32 && offsetof(Parameter, value) == 24);
static_assert(sizeof(Table) == 40 && offsetof(Table, row_length) == 16 &&
              offsetof(Table, table) == 24 && offsetof(Table, itmode) == 32 &&
              offsetof(Table, newitab) == 36);
static_assert(sizeof(TypeElement) == 24);
#endif
static_assert(sizeof(ErrorInfo) == 545 && offsetof(ErrorInfo, message) == 161 &&
              offsetof(ErrorInfo, internal_status) == 417);
static_assert(sizeof(ErrorInfoEx) == 552 && offsetof(ErrorInfoEx, key) == 4 &&
              offsetof(ErrorInfoEx, message) == 37);

}  // namespace standin::classic

// The exported functions, with plain names.
extern "C" {
STANDIN_EXPORT void CLASSIC_CALL RfcEnvironment(standin::classic::Environment* environment);
STANDIN_EXPORT standin::classic::Handle CLASSIC_CALL RfcOpen(standin::classic::Options* options);
STANDIN_EXPORT standin::classic::Handle CLASSIC_CALL
RfcOpenEx(char* connect_string, standin::classic::ErrorInfoEx* error);
STANDIN_EXPORT int CLASSIC_CALL RfcInstallStructure(const char* name,
                                                    standin::classic::TypeElement* elements,
                                                    unsigned count,
                                                    standin::classic::TypeHandle* type);
STANDIN_EXPORT int CLASSIC_CALL RfcCall(standin::classic::Handle handle, const char* function,
                                        standin::classic::Parameter* exporting,
                                        standin::classic::Table* tables);
STANDIN_EXPORT int CLASSIC_CALL RfcReceive(standin::classic::Handle handle,
                                           standin::classic::Parameter* importing,
                                           standin::classic::Table* tables, char** exception);
STANDIN_EXPORT int CLASSIC_CALL RfcLastError(standin::classic::ErrorInfo* error);
STANDIN_EXPORT void CLASSIC_CALL RfcClose(standin::classic::Handle handle);
STANDIN_EXPORT standin::classic::TableHandle CLASSIC_CALL ItCreate(char* name, unsigned row_length,
                                                                   unsigned occurs,
                                                                   unsigned memory);
STANDIN_EXPORT unsigned CLASSIC_CALL ItFill(standin::classic::TableHandle table);
STANDIN_EXPORT void* CLASSIC_CALL ItGetLine(standin::classic::TableHandle table, unsigned row);
STANDIN_EXPORT int CLASSIC_CALL ItDelete(standin::classic::TableHandle table);
}

#endif  // VELOTRIX_SIM_RFCLIB_CLASSIC_ABI_H_
