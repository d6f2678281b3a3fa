// The NetWeaver RFC library's C interface as the NetWeaver stand-in exports
// it: texts in UTF-16, opaque handles, the error record, return codes and
// error groups, and the functions, declared in this project's own words from
// the library's documented interface.
#ifndef VELOTRIX_SIM_RFCLIB_NW_ABI_H_
#define VELOTRIX_SIM_RFCLIB_NW_ABI_H_

#include <cstddef>

#include "sim/rfclib/classic_abi.h"  // CLASSIC_CALL, STANDIN_EXPORT: the same convention

namespace standin::nw {

// One UTF-16 code unit, two bytes on every platform.
using SapUc = char16_t;

// Return codes.
enum Rc : int {
  kOk = 0,
  kCommunicationFailure = 1,
  kLogonFailure = 2,
  kAbapRuntimeFailure = 3,
  kAbapMessage = 4,
  kAbapException = 5,
  kClosed = 6,
  kCanceled = 7,
  kTimeout = 8,
  kMemoryInsufficient = 9,
  kInvalidHandle = 13,
  kNotFound = 17,
  kInvalidParameter = 20,
  kConversionFailure = 22,
  kBufferTooSmall = 23,
  kTableMoveEof = 25,
  kUnknownError = 28,
  kAuthorizationFailure = 29,
};

// Error groups.
enum Group : int {
  kGroupOk = 0,
  kAbapApplicationFailure = 1,
  kAbapRuntimeFailureGroup = 2,
  kLogonFailureGroup = 3,
  kCommunicationFailureGroup = 4,
  kExternalRuntimeFailure = 5,
  kExternalApplicationFailure = 6,
  kExternalAuthorizationFailure = 7,
};

struct ErrorInfo {
  Rc code;
  Group group;
  SapUc key[128];
  SapUc message[512];
  SapUc abap_msg_class[21];
  SapUc abap_msg_type[2];
  SapUc abap_msg_number[4];
  SapUc abap_msg_v1[51];
  SapUc abap_msg_v2[51];
  SapUc abap_msg_v3[51];
  SapUc abap_msg_v4[51];
};
static_assert(sizeof(SapUc) == 2);
static_assert(sizeof(Rc) == 4 && sizeof(Group) == 4);
static_assert(sizeof(ErrorInfo) == 1752 && offsetof(ErrorInfo, key) == 8 &&
              offsetof(ErrorInfo, message) == 264 && offsetof(ErrorInfo, abap_msg_class) == 1288 &&
              offsetof(ErrorInfo, abap_msg_v4) == 1648);

struct ConnectionParameter {
  const SapUc* name;
  const SapUc* value;
};

// Opaque handles.
struct Connection;
struct FunctionDesc;
struct Data;  // a function, a structure (a table's row) or a table
using ConnectionHandle = Connection*;
using FunctionDescHandle = FunctionDesc*;
using DataHandle = Data*;

}  // namespace standin::nw

// The exported functions, with plain names.
extern "C" {
STANDIN_EXPORT standin::nw::ConnectionHandle CLASSIC_CALL
RfcOpenConnection(const standin::nw::ConnectionParameter* parameters, unsigned count,
                  standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL
RfcCloseConnection(standin::nw::ConnectionHandle connection, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::FunctionDescHandle CLASSIC_CALL
RfcGetFunctionDesc(standin::nw::ConnectionHandle connection, const standin::nw::SapUc* name,
                   standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::DataHandle CLASSIC_CALL
RfcCreateFunction(standin::nw::FunctionDescHandle description, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcDestroyFunction(standin::nw::DataHandle function,
                                                               standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcInvoke(standin::nw::ConnectionHandle connection,
                                                      standin::nw::DataHandle function,
                                                      standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcSetChars(standin::nw::DataHandle data,
                                                        const standin::nw::SapUc* name,
                                                        const standin::nw::SapUc* value,
                                                        unsigned length,
                                                        standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetChars(standin::nw::DataHandle data,
                                                        const standin::nw::SapUc* name,
                                                        standin::nw::SapUc* buffer, unsigned length,
                                                        standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcSetBytes(standin::nw::DataHandle data,
                                                        const standin::nw::SapUc* name,
                                                        const unsigned char* value, unsigned length,
                                                        standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetBytes(standin::nw::DataHandle data,
                                                        const standin::nw::SapUc* name,
                                                        unsigned char* buffer, unsigned length,
                                                        standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcSetInt(standin::nw::DataHandle data,
                                                      const standin::nw::SapUc* name, int value,
                                                      standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetInt(standin::nw::DataHandle data,
                                                      const standin::nw::SapUc* name, int* value,
                                                      standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetTable(standin::nw::DataHandle data,
                                                        const standin::nw::SapUc* name,
                                                        standin::nw::DataHandle* table,
                                                        standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetStructure(standin::nw::DataHandle data,
                                                            const standin::nw::SapUc* name,
                                                            standin::nw::DataHandle* structure,
                                                            standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetRowCount(standin::nw::DataHandle table,
                                                           unsigned* count,
                                                           standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcMoveTo(standin::nw::DataHandle table, unsigned index,
                                                      standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::DataHandle CLASSIC_CALL RfcGetCurrentRow(standin::nw::DataHandle table,
                                                                     standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::DataHandle CLASSIC_CALL RfcAppendNewRow(standin::nw::DataHandle table,
                                                                    standin::nw::ErrorInfo* error);
STANDIN_EXPORT const standin::nw::SapUc* CLASSIC_CALL RfcGetVersion(unsigned* major,
                                                                    unsigned* minor,
                                                                    unsigned* patch);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcSetIniPath(const standin::nw::SapUc* directory,
                                                          standin::nw::ErrorInfo* error);
}

#endif  // VELOTRIX_SIM_RFCLIB_NW_ABI_H_
