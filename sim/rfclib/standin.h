// The core of the RFC library stand-ins: connections to a simulated SAP
// system over the wire, calls and answers, internal tables, the last error
// and the trace file. The classic and the NetWeaver export layers, and the
// in-process tests and tools, all call these operations; they keep the
// classic library's names and meaning, in the records of rfc/rfc_library.h.
#ifndef VELOTRIX_SIM_RFCLIB_STANDIN_H_
#define VELOTRIX_SIM_RFCLIB_STANDIN_H_

#include <string>

#include "rfc/rfc_library.h"
#include "sim/wire/wire.h"

using namespace velotrix;

namespace standin {

void RfcEnvironment(const RfcEnvironmentRecord* environment);
RfcHandle RfcOpen(const ConnectionOptions* options);
RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error);
int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                        unsigned element_count, RfcTypeHandle* type_handle);
int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
            const RfcTable* tables);
int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
               char** exception);
void RfcLastError(RfcErrorInfo* error);
void RfcClose(RfcHandle handle);

ItHandle ItCreate(const char* name, unsigned row_length, unsigned occurs, unsigned memory);
unsigned ItFill(ItHandle table);
void* ItGetLine(ItHandle table, unsigned row_number);
int ItDelete(ItHandle table);

// ---- what the export layers need besides ------------------------------------

// The keys of the last-error record.
inline constexpr const char* kKeyCommunication = "RFC_ERROR_COMMUNICATION";
inline constexpr const char* kKeyLogon = "RFC_ERROR_LOGON_FAILURE";
inline constexpr const char* kKeySystem = "RFC_ERROR_SYSTEM_FAILURE";
inline constexpr const char* kKeyApplication = "RFC_ERROR_APPLICATION_EXCEPTION";

// Whether failures are appended to Dev_Rfc.Trc (on unless turned off).
void set_trace_file_enabled(bool enabled);

// The last failure: its key, its reason, and for codes 2 and 3 of a call the
// exception's name (empty otherwise).
struct LastFailure {
  std::string key;
  std::string message;
  std::string exception;
};
const LastFailure& last_failure();

// RfcOpen with the open request saying `via`, failures reported under
// `operation`.
RfcHandle open_with_options(const ConnectionOptions* options, wire::OpenVia via,
                            const char* operation);

// True while the connection is open.
bool connection_open(RfcHandle handle);

enum class DescribeStatus { found, not_found, failed };

// The interface of `function`: one the open's reply brought, else the
// partner's answer when asked. `failed` when the connection is not open or
// broke (it is then closed, as by a failed call).
DescribeStatus describe_function(RfcHandle handle, const std::string& function,
                                 wire::FunctionDescription& description);

}  // namespace standin

#endif  // VELOTRIX_SIM_RFCLIB_STANDIN_H_
