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
struct TypeDesc;  // the fields of a structure or of a table's rows
struct Data;      // a function, a structure (a table's row) or a table
using ConnectionHandle = Connection*;
using FunctionDescHandle = FunctionDesc*;
using TypeDescHandle = TypeDesc*;
using DataHandle = Data*;

// The types of fields and parameters (RFCTYPE) the stand-in gives.
enum Type : int {
  kTypeChar = 0,
  kTypeByte = 4,
  kTypeTable = 5,
  kTypeInt = 8,
};

// Which way a parameter goes, seen from the function module (RFC_DIRECTION).
enum Direction : int {
  kImport = 0x01,
  kExport = 0x02,
  kChanging = 0x03,
  kTables = 0x07,
};

// A name of up to 30 characters and its NUL.
inline constexpr std::size_t kNameUnits = 31;

// A field of a structure (RFC_FIELD_DESC): lengths and offsets in bytes,
// "nuc" where a character takes one byte, "uc" where it takes two.
struct FieldDesc {
  SapUc name[kNameUnits];
  Type type;
  unsigned nuc_length;
  unsigned nuc_offset;
  unsigned uc_length;
  unsigned uc_offset;
  unsigned decimals;
  TypeDescHandle type_desc;  // of a nested structure or table
  void* extended_description;
};

// A parameter of a function (RFC_PARAMETER_DESC).
struct ParameterDesc {
  SapUc name[kNameUnits];
  Type type;
  Direction direction;
  unsigned nuc_length;
  unsigned uc_length;
  unsigned decimals;
  TypeDescHandle type_desc;  // of a structure or of a table's rows
  SapUc default_value[kNameUnits];
  SapUc parameter_text[80];
  unsigned char optional;
  void* extended_description;
};

// 62 bytes of name, the numbers, the pointers at their alignment.
static_assert(offsetof(FieldDesc, type) == 64 && offsetof(FieldDesc, decimals) == 84 &&
              offsetof(FieldDesc, type_desc) == 88);
static_assert(sizeof(FieldDesc) == (sizeof(void*) == 4 ? 96 : 104));
static_assert(offsetof(ParameterDesc, direction) == 68 && offsetof(ParameterDesc, decimals) == 80 &&
              offsetof(ParameterDesc, type_desc) == (sizeof(void*) == 4 ? 84 : 88) &&
              offsetof(ParameterDesc, default_value) == (sizeof(void*) == 4 ? 88 : 96) &&
              offsetof(ParameterDesc, parameter_text) == (sizeof(void*) == 4 ? 150 : 158) &&
              offsetof(ParameterDesc, optional) == (sizeof(void*) == 4 ? 310 : 318) &&
              offsetof(ParameterDesc, extended_description) == (sizeof(void*) == 4 ? 312 : 320));
static_assert(sizeof(ParameterDesc) == (sizeof(void*) == 4 ? 316 : 328));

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
// The descriptions: of a structure's or a table's rows (RfcDescribeType), of
// the function a container was made for (RfcDescribeFunction), and their
// fields and parameters by index (from 0) or by name.
STANDIN_EXPORT standin::nw::TypeDescHandle CLASSIC_CALL
RfcDescribeType(standin::nw::DataHandle data, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::FunctionDescHandle CLASSIC_CALL
RfcDescribeFunction(standin::nw::DataHandle function, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetFieldCount(standin::nw::TypeDescHandle type,
                                                             unsigned* count,
                                                             standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetFieldDescByIndex(standin::nw::TypeDescHandle type,
                                                                   unsigned index,
                                                                   standin::nw::FieldDesc* field,
                                                                   standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetFieldDescByName(standin::nw::TypeDescHandle type,
                                                                  const standin::nw::SapUc* name,
                                                                  standin::nw::FieldDesc* field,
                                                                  standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL RfcGetParameterCount(
    standin::nw::FunctionDescHandle function, unsigned* count, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL
RfcGetParameterDescByIndex(standin::nw::FunctionDescHandle function, unsigned index,
                           standin::nw::ParameterDesc* parameter, standin::nw::ErrorInfo* error);
STANDIN_EXPORT standin::nw::Rc CLASSIC_CALL
RfcGetParameterDescByName(standin::nw::FunctionDescHandle function, const standin::nw::SapUc* name,
                          standin::nw::ParameterDesc* parameter, standin::nw::ErrorInfo* error);
}

#endif  // VELOTRIX_SIM_RFCLIB_NW_ABI_H_
