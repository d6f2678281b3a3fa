// The sensor's seam over the NetWeaver library's functions: an open builds
// the library's logon parameters from the request, a call describes,
// creates, sets, invokes and reads one function container, and every
// failure comes back in the sensor's terms, with the library's message.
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

// The seam's kind of a failure with a NetWeaver return code: an ABAP
// exception; a system exception for an ABAP message or runtime failure; a
// refused logon; a broken connection (when the step is one in which a
// connection can break, else a rejection); a rejection for all else.
FailureKind failure_kind_of(NwReturnCode code, bool can_break);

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

  // The binding takes the destination file's text at the open.
  bool wants_destination_copy() const override { return false; }
  // The library writes no trace file of its own.
  bool writes_own_trace() const override { return false; }

  // Closes every open connection, in the order of opening; the connection
  // objects do nothing more afterwards.
  void close_all() override;

 private:
  friend class NetWeaverConnection;

  // Closes `connection` and forgets it; nothing for one already closed.
  void close(NetWeaverConnection* connection);

  SharedLibrary library_;  // first, so that it is unloaded last
  NetWeaverFunctions functions_;
  std::vector<NetWeaverConnection*> open_;  // in the order of opening
  unsigned next_number_ = 1;
};

}  // namespace velotrix

#endif  // VELOTRIX_BINDING_NETWEAVER_LIBRARY_H_
