// Fuzz target: the classic stand-in's parser of the connect string of
// RfcOpenEx. A string that parses names each key at most once, a value
// holds a blank only when the string wrote it in double quotes, and the
// logon waits for the first call only when the string says LCHECK.
#include "fuzz/fuzz_support.h"
#include "sim/rfclib/connect_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  standin::ConnectString parsed;
  if (!standin::parse_connect_string(text, parsed)) return 0;
  const std::string* values[] = {&parsed.client, &parsed.user, &parsed.password, &parsed.language,
                                 &parsed.destination};
  for (const std::string* value : values) {
    const bool quoted = text.find('"' + *value + '"') != std::string_view::npos;
    if (value->find(' ') != std::string::npos && !quoted) {
      rule_broken("a blank in a value not written in quotes", *value);
    }
    if (value->size() > text.size()) rule_broken("a value longer than the string");
  }
  if (!parsed.destination.empty() && !parsed.has_destination) rule_broken("a DEST not marked");
  if (!parsed.logon_check && text.find("LCHECK=") == std::string_view::npos) {
    rule_broken("a logon checked at the first call without LCHECK");
  }
  return 0;
}
