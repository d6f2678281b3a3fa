// Row structures of internal tables: the element table of a structure, the
// row length and field offsets derived from it, and its installation in the
// library, once per process.
#ifndef VELOTRIX_RFC_STRUCTURE_H_
#define VELOTRIX_RFC_STRUCTURE_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "rfc/rfc_library.h"

namespace velotrix {

// The bytes of a row: the sum of the elements' lengths.
constexpr unsigned row_length(std::span<const RfcStructureElement> elements) {
  unsigned length = 0;
  for (const RfcStructureElement& element : elements) length += element.length;
  return length;
}

// Where an element lies in the row.
struct RowField {
  std::size_t offset;
  std::size_t length;
};

// The element `name` of the row; {row length, 0} when there is none.
constexpr RowField row_field(std::span<const RfcStructureElement> elements, std::string_view name) {
  std::size_t offset = 0;
  for (const RfcStructureElement& element : elements) {
    if (std::string_view(element.name) == name) return {offset, element.length};
    offset += element.length;
  }
  return {offset, 0};
}

// Installs the structure unless `*type_handle` already holds its row type;
// a failed installation goes to the error handler.
void install_structure_once(RfcLibrary* library, const char* name,
                            std::span<const RfcStructureElement> elements,
                            RfcTypeHandle* type_handle);

}  // namespace velotrix

#endif  // VELOTRIX_RFC_STRUCTURE_H_
