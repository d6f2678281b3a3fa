#include "config/rfc_library_kind.h"

#include "platform/text.h"

namespace velotrix {

std::optional<RfcLibraryKind> rfc_library_kind(std::string_view value) {
  if (same_ignoring_case(value, "NW")) return RfcLibraryKind::kNetWeaver;
  if (same_ignoring_case(value, "CLASSIC")) return RfcLibraryKind::kClassic;
  return std::nullopt;
}

}  // namespace velotrix
