// Which kind of RFC library a run may load, as "RFCLIB=" names it.
#ifndef VELOTRIX_CONFIG_RFC_LIBRARY_KIND_H_
#define VELOTRIX_CONFIG_RFC_LIBRARY_KIND_H_

#include <optional>
#include <string_view>

namespace velotrix {

// Either library, the NetWeaver one first; or only the one named.
enum class RfcLibraryKind { kAny, kNetWeaver, kClassic };

// The kind a value of RFCLIB= names: "NW" or "CLASSIC", in any case; none
// for any other value.
std::optional<RfcLibraryKind> rfc_library_kind(std::string_view value);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_RFC_LIBRARY_KIND_H_
