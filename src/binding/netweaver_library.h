// The sensor's seam over the NetWeaver library's functions: an open builds
// the library's logon parameters from the request, a call describes,
// creates, sets, invokes and reads one function container, and every
// failure is traced and recorded in the classic library's form, so that a
// run reads the same through either library.
#ifndef VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_
#define VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "binding/netweaver_api.h"
#include "binding/netweaver_functions.h"
#include "platform/shared_library.h"
#include "seam/rfc_library.h"

namespace velotrix {

// The seam's class of a NetWeaver return code: kOk for OK, kException for
// an ABAP exception, kSystemException for an ABAP message or runtime
// failure, kFailure for all else.
CallResult call_result_of(NwReturnCode code);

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

// A failure as the binding records it.
struct NwFailure;
class NetWeaverConnection;

class NetWeaverLibrary final : public RfcLibrary {
 public:
  // `library` is the loaded library the functions lie in, kept loaded for
  // the object's life (none in tests).
  NetWeaverLibrary(const NetWeaverFunctions& functions, SharedLibrary library);
  // Closes the connections still open.
  ~NetWeaverLibrary() override;
  NetWeaverLibrary(const NetWeaverLibrary&) = delete;
  NetWeaverLibrary& operator=(const NetWeaverLibrary&) = delete;

  // The library has no callback: a connection that breaks during a call
  // comes back as the call's outcome.
  void set_abort_handler(AbortHandler) override {}

  OpenOutcome open(const OpenRequest& request) override;

  // Closes every open connection, in the order of opening; the connection
  // objects do nothing more afterwards.
  void close_all() override;

 private:
  friend class NetWeaverConnection;

  // Closes `connection` and forgets it; nothing for one already closed.
  void close(NetWeaverConnection* connection);

  // Records the failure of `operation` as the last error, in the classic
  // library's form, and appends its trace block; the reason traced.
  std::string fail(std::string_view operation, const NwFailure& failure);

  SharedLibrary library_;  // first, so that it is unloaded last
  NetWeaverFunctions functions_;
  std::vector<NetWeaverConnection*> open_;  // in the order of opening
  unsigned next_number_ = 1;
  LastError last_error_;
};

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_
