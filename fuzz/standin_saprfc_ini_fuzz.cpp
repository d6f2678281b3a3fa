// Fuzz target: the stand-in's destination lookup in "SapRfc.ini". The input's first
// line is the destination's name, the rest the file's text. A destination
// found has the fields its type needs, trimmed.
#include "fuzz/fuzz_support.h"
#include "sim/rfclib/saprfc_ini.h"

namespace {

bool trimmed(const std::string& value) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  return !value.empty() && blanks.find(value.front()) == std::string_view::npos &&
         blanks.find(value.back()) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view ini = as_text(data, size);
  const std::string_view name = take_until(ini, '\n');
  standin::DestinationEntry entry;
  if (!standin::find_destination(ini, name, entry)) return 0;
  if (!trimmed(entry.host)) rule_broken("a host that is empty or not trimmed", entry.host);
  if (entry.gateway) {
    if (!trimmed(entry.service)) rule_broken("a service empty or not trimmed", entry.service);
  } else if (!trimmed(entry.sysnr)) {
    rule_broken("a system number empty or not trimmed", entry.sysnr);
  }
  if (ini.find(name) == std::string_view::npos)
    rule_broken("a destination found that is not there");
  return 0;
}
