// The sensor's RFC operations over the NetWeaver library's functions:
// connections kept under the sensor's handles, installed row structures,
// the binding's own internal tables, each call's function container, the
// return codes mapped to the classic ones, and the last error in the
// classic form.
#ifndef VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_
#define VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/netweaver_api.h"
#include "binding/netweaver_functions.h"
#include "binding/open_parameters.h"
#include "platform/shared_library.h"
#include "rfc/rfc_library.h"

namespace velotrix {

// The seam's code for a NetWeaver return code: 0 for OK, 2 for an ABAP
// exception, 3 for an ABAP message or runtime failure, 1 for all else.
int seam_return_code(NwReturnCode code);

// The key the classic library's last error has for the same failure of
// `operation`: the open's communication or logon failure, a call's broken
// connection, an application exception or any other failure.
const char* classic_error_key(std::string_view operation, NwReturnCode code);

// True for the codes of a connection that broke or was closed.
bool is_broken_connection(NwReturnCode code);

// A return code's name as the library's interface spells it
// ("COMMUNICATION_FAILURE"); a value without a name as its number. A
// failure's trace block names it when the record has no message or key.
std::string return_code_name(NwReturnCode code);

// The text of a field of UTF-16 units, up to its NUL, in Windows-1252.
std::string text_of_field(const NwChar* field, std::size_t units);

class NetWeaverLibrary final : public RfcLibrary {
 public:
  // `library` is the loaded library the functions lie in, kept loaded for
  // the object's life (none in tests).
  NetWeaverLibrary(const NetWeaverFunctions& functions, SharedLibrary library);
  ~NetWeaverLibrary() override;
  NetWeaverLibrary(const NetWeaverLibrary&) = delete;
  NetWeaverLibrary& operator=(const NetWeaverLibrary&) = delete;

  void RfcEnvironment(const RfcEnvironmentRecord* environment) override;
  RfcHandle RfcOpen(const ConnectionOptions* options) override;
  RfcHandle RfcOpenEx(const char* connect_string, RfcErrorInfo* error) override;
  int RfcInstallStructure(const char* name, const RfcStructureElement* elements,
                          unsigned element_count, RfcTypeHandle* type_handle) override;
  int RfcCall(RfcHandle handle, const char* function, const RfcParameter* exporting,
              const RfcTable* tables) override;
  int RfcReceive(RfcHandle handle, const RfcParameter* importing, const RfcTable* tables,
                 char** exception) override;
  void RfcLastError(RfcErrorInfo* error) override;
  void RfcClose(RfcHandle handle) override;
  ItHandle ItCreate(const char* name, unsigned row_length, unsigned occurs,
                    unsigned memory) override;
  unsigned ItFill(ItHandle table) override;
  void* ItGetLine(ItHandle table, unsigned row_number) override;
  int ItDelete(ItHandle table) override;

 private:
  // An element of an installed structure, at its place in the row.
  struct Element {
    std::u16string name;
    unsigned type;
    std::size_t offset;
    std::size_t length;
  };
  using Structure = std::vector<Element>;

  struct Connection {
    NwConnectionHandle library_handle = nullptr;
    NwDataHandle pending_function = nullptr;  // sent by RfcCall, not yet received
  };

  // The last error, each field a Windows-1252 text. Status and internal
  // status stay empty, as the classic library leaves them.
  struct LastError {
    std::string key;
    std::string message;
  };

  RfcHandle open(const char* operation, const OpenParameters& parameters);
  Connection* find(RfcHandle handle);
  const Structure* structure(RfcTypeHandle type) const;
  RfcTableData* find_table(ItHandle table) const;
  void destroy_pending(Connection* connection);

  // Records the failure in the last error and the trace file; the seam's code.
  int fail(const char* operation, const NwErrorInfo& error);
  // A failed call: a broken connection goes to the error handler, as the
  // classic library reports it, when one is installed; else as fail().
  int call_failed(const char* operation, const NwErrorInfo& error);

  // One value of `type` in `length` bytes, set in or read from a container:
  // a function's values or a table row. False with `error` filled.
  bool set_value(NwDataHandle container, const std::u16string& name, unsigned type,
                 const char* bytes, std::size_t length, NwErrorInfo* error);
  bool get_value(NwDataHandle container, const std::u16string& name, unsigned type, char* bytes,
                 std::size_t length, NwErrorInfo* error);

  bool set_exporting(NwDataHandle function, const RfcParameter& parameter, NwErrorInfo* error);
  bool get_importing(NwDataHandle function, const RfcParameter& parameter, NwErrorInfo* error);
  // The installed row type and the internal table of a table entry.
  bool table_parts(const RfcTable& table, const Structure** structure, RfcTableData** rows,
                   NwErrorInfo* error) const;
  bool send_rows(NwDataHandle function, const RfcTable& table, NwErrorInfo* error);
  bool set_row(NwDataHandle row, const Structure& structure, const std::string& bytes,
               NwErrorInfo* error);
  bool receive_rows(NwDataHandle function, const RfcTable& table, NwErrorInfo* error);
  bool get_row(NwDataHandle row, const Structure& structure, std::string* bytes,
               NwErrorInfo* error);
  int receive(NwConnectionHandle connection, NwDataHandle function, const RfcParameter* importing,
              const RfcTable* tables, char** exception);

  SharedLibrary library_;  // first, so that it is unloaded last
  NetWeaverFunctions functions_;
  std::map<RfcHandle, Connection> connections_;
  RfcHandle next_handle_ = 1;
  std::vector<Structure> structures_;  // type handle n is structures_[n - 1]
  std::vector<std::unique_ptr<RfcTableData>> tables_;
  LastError last_error_;
  std::string library_key_;  // the key of the library's last error record
  std::string exception_;    // the name RfcReceive points at
  RfcErrorHandler error_handler_ = nullptr;
};

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_
