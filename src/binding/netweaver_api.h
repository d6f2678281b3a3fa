// What the binding uses of SAP's NetWeaver RFC library, declared in our own
// terms: texts of UTF-16 units, opaque handles, the connection parameter and
// error records, the return codes and error groups, the functions' pointer
// types, and the one list of the functions the binding resolves.
#ifndef VELOTRIX_BINDING_NETWEAVER_API_H_
#define VELOTRIX_BINDING_NETWEAVER_API_H_

#include <cstddef>
#include <cstdint>

namespace velotrix {

// The library's calling convention: __stdcall on 32-bit Windows, the
// platform's default elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define VELOTRIX_NW_CALL __stdcall
#else
#define VELOTRIX_NW_CALL
#endif

// One text unit: UTF-16 on every platform (never wchar_t, which is four
// bytes on Linux).
using NwChar = char16_t;
static_assert(sizeof(NwChar) == 2);

// Opaque handles; the library owns what they point at.
struct NwConnection;
struct NwFunctionDescription;
struct NwDataContainer;  // a function's values, or a structure such as a table row
struct NwTableContainer;
struct NwTypeDescription;  // the metadata of a structure, such as a table's row type
using NwConnectionHandle = NwConnection*;
using NwFunctionDescriptionHandle = NwFunctionDescription*;
using NwDataHandle = NwDataContainer*;
using NwTableHandle = NwTableContainer*;
using NwTypeDescriptionHandle = NwTypeDescription*;

// The type of a field or parameter (RFCTYPE), those the binding names.
enum class NwType : int {
  kChar = 0,
  kDate = 1,
  kPacked = 2,
  kTime = 3,
  kBytes = 4,
  kTable = 5,
  kNumeric = 6,
  kFloat = 7,
  kInteger = 8,
  kInteger2 = 9,
  kInteger1 = 10,
  kStructure = 17,
  kString = 29,
  kByteString = 30,
};
static_assert(sizeof(NwType) == 4);

// Which way a parameter travels (RFC_DIRECTION), seen from the function module.
enum class NwDirection : int {
  kImport = 0x01,
  kExport = 0x02,
  kChanging = 0x03,
  kTables = 0x07,
};
static_assert(sizeof(NwDirection) == 4);

// The longest name of a field or parameter, in units, and the texts of a
// parameter's description; each field holds a NUL after its text.
inline constexpr std::size_t kNwNameUnits = 30 + 1;
inline constexpr std::size_t kNwDefaultValueUnits = 30 + 1;
inline constexpr std::size_t kNwParameterTextUnits = 79 + 1;

// One field of a structure as its description has it (RFC_FIELD_DESC).
// Lengths and offsets in bytes: "nuc" for one byte per character (so a
// CHAR field's nucLength is its length in characters), "uc" for two.
struct NwFieldDescription {
  NwChar name[kNwNameUnits];
  NwType type;
  unsigned nuc_length;
  unsigned nuc_offset;
  unsigned uc_length;
  unsigned uc_offset;
  unsigned decimals;
  NwTypeDescriptionHandle type_description;  // of a nested structure or table
  void* extended_description;                // the application's; the library leaves it
};

// One parameter of a function as its description has it (RFC_PARAMETER_DESC).
struct NwParameterDescription {
  NwChar name[kNwNameUnits];
  NwType type;
  NwDirection direction;
  unsigned nuc_length;
  unsigned uc_length;
  unsigned decimals;
  NwTypeDescriptionHandle type_description;  // of a structure or a table's rows
  NwChar default_value[kNwDefaultValueUnits];
  NwChar parameter_text[kNwParameterTextUnits];
  unsigned char optional;
  void* extended_description;
};

// One logon or connection parameter, such as {u"ashost", u"host"}.
struct NwConnectionParameter {
  const NwChar* name;
  const NwChar* value;
};

// Return codes.
enum class NwReturnCode : int {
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
static_assert(sizeof(NwReturnCode) == 4);

// Error groups.
enum class NwErrorGroup : int {
  kOk = 0,
  kAbapApplicationFailure = 1,
  kAbapRuntimeFailure = 2,
  kLogonFailure = 3,
  kCommunicationFailure = 4,
  kExternalRuntimeFailure = 5,
  kExternalApplicationFailure = 6,
  kExternalAuthorizationFailure = 7,
};
static_assert(sizeof(NwErrorGroup) == 4);

// The error record every function fills; the texts are NUL-terminated
// within their fields.
struct NwErrorInfo {
  NwReturnCode code;
  NwErrorGroup group;
  NwChar key[128];
  NwChar message[512];
  NwChar abap_message_class[21];
  NwChar abap_message_type[2];
  NwChar abap_message_number[4];
  NwChar abap_message_v1[51];
  NwChar abap_message_v2[51];
  NwChar abap_message_v3[51];
  NwChar abap_message_v4[51];
};

// The same layout for i686 and x86-64: only ints and 2-byte units.
static_assert(sizeof(NwErrorInfo) == 1752);
static_assert(alignof(NwErrorInfo) == 4);
static_assert(offsetof(NwErrorInfo, code) == 0);
static_assert(offsetof(NwErrorInfo, group) == 4);
static_assert(offsetof(NwErrorInfo, key) == 8);
static_assert(offsetof(NwErrorInfo, message) == 264);
static_assert(offsetof(NwErrorInfo, abap_message_class) == 1288);
static_assert(offsetof(NwErrorInfo, abap_message_type) == 1330);
static_assert(offsetof(NwErrorInfo, abap_message_number) == 1334);
static_assert(offsetof(NwErrorInfo, abap_message_v1) == 1342);
static_assert(offsetof(NwErrorInfo, abap_message_v2) == 1444);
static_assert(offsetof(NwErrorInfo, abap_message_v3) == 1546);
static_assert(offsetof(NwErrorInfo, abap_message_v4) == 1648);

// The descriptions: 62 bytes of name, then ints, then the pointers at their
// alignment; 96 and 316 bytes on i686, 104 and 328 on x86-64.
static_assert(offsetof(NwFieldDescription, type) == 64);
static_assert(offsetof(NwFieldDescription, nuc_length) == 68);
static_assert(offsetof(NwFieldDescription, decimals) == 84);
static_assert(offsetof(NwFieldDescription, type_description) == 88);
static_assert(sizeof(NwFieldDescription) == (sizeof(void*) == 4 ? 96 : 104));
static_assert(offsetof(NwParameterDescription, type) == 64);
static_assert(offsetof(NwParameterDescription, direction) == 68);
static_assert(offsetof(NwParameterDescription, nuc_length) == 72);
static_assert(offsetof(NwParameterDescription, decimals) == 80);
static_assert(offsetof(NwParameterDescription, type_description) == (sizeof(void*) == 4 ? 84 : 88));
static_assert(offsetof(NwParameterDescription, default_value) == (sizeof(void*) == 4 ? 88 : 96));
static_assert(offsetof(NwParameterDescription, parameter_text) == (sizeof(void*) == 4 ? 150 : 158));
static_assert(offsetof(NwParameterDescription, optional) == (sizeof(void*) == 4 ? 310 : 318));
static_assert(offsetof(NwParameterDescription, extended_description) ==
              (sizeof(void*) == 4 ? 312 : 320));
static_assert(sizeof(NwParameterDescription) == (sizeof(void*) == 4 ? 316 : 328));

// Two pointers: 8 bytes on i686, 16 on x86-64.
static_assert(sizeof(NwConnectionParameter) == 2 * sizeof(void*));
static_assert(offsetof(NwConnectionParameter, name) == 0);
static_assert(offsetof(NwConnectionParameter, value) == sizeof(void*));
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);

// The functions, as pointer types. Sizes and counts are unsigned, in units
// for texts and in bytes for raw values.
using NwOpenConnection = NwConnectionHandle(VELOTRIX_NW_CALL*)(const NwConnectionParameter*,
                                                               unsigned, NwErrorInfo*);
using NwCloseConnection = NwReturnCode(VELOTRIX_NW_CALL*)(NwConnectionHandle, NwErrorInfo*);
using NwGetFunctionDesc = NwFunctionDescriptionHandle(VELOTRIX_NW_CALL*)(NwConnectionHandle,
                                                                         const NwChar*,
                                                                         NwErrorInfo*);
using NwCreateFunction = NwDataHandle(VELOTRIX_NW_CALL*)(NwFunctionDescriptionHandle, NwErrorInfo*);
using NwDestroyFunction = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, NwErrorInfo*);
using NwInvoke = NwReturnCode(VELOTRIX_NW_CALL*)(NwConnectionHandle, NwDataHandle, NwErrorInfo*);
using NwSetChars = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, const NwChar*,
                                                   unsigned, NwErrorInfo*);
// Blank-fills the whole buffer; adds no NUL.
using NwGetChars = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, NwChar*, unsigned,
                                                   NwErrorInfo*);
using NwSetBytes = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*,
                                                   const unsigned char*, unsigned, NwErrorInfo*);
using NwGetBytes = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, unsigned char*,
                                                   unsigned, NwErrorInfo*);
using NwSetInt = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, std::int32_t,
                                                 NwErrorInfo*);
using NwGetInt = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, std::int32_t*,
                                                 NwErrorInfo*);
using NwGetTable = NwReturnCode(VELOTRIX_NW_CALL*)(NwDataHandle, const NwChar*, NwTableHandle*,
                                                   NwErrorInfo*);
using NwGetRowCount = NwReturnCode(VELOTRIX_NW_CALL*)(NwTableHandle, unsigned*, NwErrorInfo*);
// Rows counted from 0.
using NwMoveTo = NwReturnCode(VELOTRIX_NW_CALL*)(NwTableHandle, unsigned, NwErrorInfo*);
using NwGetCurrentRow = NwDataHandle(VELOTRIX_NW_CALL*)(NwTableHandle, NwErrorInfo*);
using NwAppendNewRow = NwDataHandle(VELOTRIX_NW_CALL*)(NwTableHandle, NwErrorInfo*);
// The description of a structure's fields or of a table's rows (the library
// takes either container; the binding describes tables); null on failure.
using NwDescribeType = NwTypeDescriptionHandle(VELOTRIX_NW_CALL*)(NwTableHandle, NwErrorInfo*);
using NwGetFieldDescByName = NwReturnCode(VELOTRIX_NW_CALL*)(NwTypeDescriptionHandle, const NwChar*,
                                                             NwFieldDescription*, NwErrorInfo*);
using NwGetParameterDescByName = NwReturnCode(VELOTRIX_NW_CALL*)(NwFunctionDescriptionHandle,
                                                                 const NwChar*,
                                                                 NwParameterDescription*,
                                                                 NwErrorInfo*);
// Major, minor and patch level; returns the version as a text.
using NwGetVersion = const NwChar*(VELOTRIX_NW_CALL*)(unsigned*, unsigned*, unsigned*);

// A function the binding resolves: its plain export name, and the bytes of
// its arguments on i686, which a __stdcall name decorated as _Name@N carries.
struct NwFunctionName {
  const char* name;
  unsigned argument_bytes;
};

// Every function the binding calls; the binding is made only when the
// library exports all of them.
inline constexpr NwFunctionName kNetWeaverFunctions[] = {
    {"RfcOpenConnection", 12},
    {"RfcCloseConnection", 8},
    {"RfcGetFunctionDesc", 12},
    {"RfcCreateFunction", 8},
    {"RfcDestroyFunction", 8},
    {"RfcInvoke", 12},
    {"RfcSetChars", 20},
    {"RfcGetChars", 20},
    {"RfcSetBytes", 20},
    {"RfcGetBytes", 20},
    {"RfcSetInt", 16},
    {"RfcGetInt", 16},
    {"RfcGetTable", 16},
    {"RfcGetRowCount", 12},
    {"RfcMoveTo", 12},
    {"RfcGetCurrentRow", 8},
    {"RfcAppendNewRow", 8},
    {"RfcGetVersion", 12},
    {"RfcDescribeType", 8},
    {"RfcGetFieldDescByName", 16},
    {"RfcGetParameterDescByName", 16},
};

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_API_H_
