// The RFC library operations the sensor calls, declared in the sensor's own
// terms. This is the one seam to the library: the bindings under binding/
// implement it over a library loaded at run time, and the layers above call
// nothing else of the library.
#ifndef VELOTRIX_RFC_RFC_LIBRARY_H_
#define VELOTRIX_RFC_RFC_LIBRARY_H_

#include <cstddef>

namespace velotrix {

// A connection handle: 1, 2, 3, ... in the order of opening; 0 is none.
using RfcHandle = unsigned;

// An internal table; null when none.
struct RfcTableData;
using ItHandle = RfcTableData*;

// The row-type handle of an installed structure; 0 until installed.
using RfcTypeHandle = unsigned;

// Value type codes of parameters and structure elements.
constexpr unsigned kRfcTypeChar = 0;     // fixed-width characters, blank-filled, no NUL
constexpr unsigned kRfcTypeBytes = 4;    // raw bytes
constexpr unsigned kRfcTypeInteger = 8;  // four-byte integer

// Return codes of RfcCall and RfcReceive.
constexpr int kRfcOk = 0;
constexpr int kRfcFailure = 1;
constexpr int kRfcException = 2;
constexpr int kRfcSystemException = 3;

// One entry of an exporting or importing list; a null name ends the list.
struct RfcParameter {
  const char* name;
  unsigned name_length;
  unsigned type;
  unsigned value_length;  // in bytes
  void* value;
};

// One entry of a table list; a null name ends the list.
struct RfcTable {
  const char* name;
  unsigned name_length;
  RfcTypeHandle row_type;
  ItHandle table;
};

// One element of a structure given to RfcInstallStructure.
struct RfcStructureElement {
  const char* name;
  unsigned type;
  unsigned length;
  unsigned decimals;
  unsigned offset;
};

// The library's last error, each field a NUL-terminated text.
struct RfcErrorInfo {
  char key[33];
  char status[128];
  char message[256];
  char internal_status[128];
};

// The error callback: called with the failing operation's name; it does not return.
using RfcErrorHandler = void (*)(const char* operation);
using RfcAllocator = void* (*)(void* old_block, std::size_t size);

struct RfcEnvironmentRecord {
  RfcErrorHandler error_handler;
  RfcAllocator allocator;  // null: the library's own
};

// Connection details of mode 1 (through a gateway).
struct GatewayOptions {
  const char* gateway_host;     // null when none
  const char* gateway_service;  // null when none
};

// Connection details of mode 0 (an application server).
struct ServerOptions {
  const char* host_name;  // null when none
  int system_number;
  const char* gateway_host;     // null when none
  const char* gateway_service;  // null when none
};

constexpr int kRfcModeServer = 0;
constexpr int kRfcModeGateway = 1;

struct ConnectionOptions {
  const char* destination;
  int mode;             // kRfcModeServer or kRfcModeGateway
  const void* details;  // ServerOptions* or GatewayOptions*, by mode
  const char* client;
  const char* user;
  const char* password;
  const char* language;
  int trace;  // always 0
};

// One loaded RFC library, bound to the operations the sensor calls. A run
// holds one, chosen and loaded before its first call (binding/), and passes
// it to every step that talks to the library. The operations keep the names
// and the meaning of the classic library's calls; a binding to another
// library maps each one onto that library's own calls.
class RfcLibrary {
 public:
  virtual ~RfcLibrary() = default;

  virtual void RfcEnvironment(const RfcEnvironmentRecord* environment) = 0;

  // Opens a connection and logs on; 0 when that failed.
  virtual RfcHandle RfcOpen(const ConnectionOptions* options) = 0;

  // Opens a connection from a connect string ("CLIENT=... USER=... PASSWD=...
  // LANG=... DEST=..."), the destination read from SapRfc.ini; 0 when that
  // failed. `error` may be filled; the sensor does not read it.
  virtual RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error) = 0;

  // Installs a row structure; 0 when *type_handle was set.
  virtual int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                                  unsigned element_count, RfcTypeHandle* type_handle) = 0;

  // Sends a call of a function module; 0 when the partner accepted it.
  virtual int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
                      const RfcTable* tables) = 0;

  // Receives the answer of the last call: importing values and table rows.
  // 2 and 3 set *exception to the exception's name (valid until the next call).
  virtual int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
                         char** exception) = 0;

  // Fills a zeroed record with the last error.
  virtual void RfcLastError(RfcErrorInfo* error) = 0;

  // Closes a connection; 0 closes every open connection. An unknown handle is ignored.
  virtual void RfcClose(RfcHandle handle) = 0;

  // Internal tables of fixed-length rows.
  virtual ItHandle ItCreate(const char* name, unsigned row_length, unsigned occurs,
                            unsigned memory) = 0;
  virtual unsigned ItFill(ItHandle table) = 0;
  // Rows counted from 1; null when none.
  virtual void* ItGetLine(ItHandle table, unsigned row_number) = 0;
  virtual int ItDelete(ItHandle table) = 0;
};

}  // namespace velotrix

#endif  // VELOTRIX_RFC_RFC_LIBRARY_H_
