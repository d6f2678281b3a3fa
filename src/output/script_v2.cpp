/*
 * Builds the ScriptV2 document and the channel ids that come from names. script_v2_document()
 * writes the ids as it finds them, so assign_name_ids() has to run before it where names decide
 * the ids.
 */
#include "output/script_v2.h"

#include <algorithm>

#include "output/json_text.h"

namespace velotrix {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
constexpr std::uint32_t kNamedIdCount = kScriptV2LargestId - kScriptV2NamedIds + 1;

std::string_view status_name(ScriptV2Status status) {
  switch (status) {
    case ScriptV2Status::kOk:
      return "ok";
    case ScriptV2Status::kWarning:
      return "warning";
    // Leaves the switch for the return below, so a value outside the enum reads "error" too.
    case ScriptV2Status::kError:
      break;
  }
  return "error";
}

std::uint32_t next_named_id(std::uint32_t id) {
  return id == kScriptV2LargestId ? kScriptV2NamedIds : id + 1;
}

std::string channel_record(const ScriptV2Channel& channel) {
  std::string record = "{\"id\":" + std::to_string(channel.id);
  record += ",\"name\":" + json_string(channel.name);
  record += ",\"type\":\"integer\",\"kind\":";
  record += channel.percent ? "\"percent\"" : "\"count\"";
  record += ",\"value\":" + std::to_string(channel.value) + "}";
  return record;
}

}  // namespace

std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t hash = kFnvOffsetBasis;
  for (const char c : bytes) {
    // Without the cast a signed char above 127 would be sign-extended and flip the upper 24 bits
    // of the hash as well.
    hash ^= static_cast<unsigned char>(c);
    // The product wraps modulo 2^32, which is defined for unsigned integers.
    hash *= kFnvPrime;
  }
  return hash;
}

std::uint32_t script_v2_name_id(std::string_view utf8_name) {
  return kScriptV2NamedIds + fnv1a_32(utf8_name) % kNamedIdCount;
}

// The order of the channels matters: of two names with one id, the first keeps it. An id taken by
// moving on can also push a later channel off its own. The search ends because there are
// 2147483548 ids, far more than channels.
void assign_name_ids(std::vector<ScriptV2Channel>* channels) {
  std::vector<std::uint32_t> taken;
  taken.reserve(channels->size());
  for (ScriptV2Channel& channel : *channels) {
    std::uint32_t id = script_v2_name_id(utf8_of_characters(channel.name));
    while (std::find(taken.begin(), taken.end(), id) != taken.end()) id = next_named_id(id);
    taken.push_back(id);
    channel.id = id;
  }
}

std::string script_v2_document(ScriptV2Status status, std::u32string_view message,
                               const std::vector<ScriptV2Channel>& channels) {
  std::string document = "{\"version\":2,\"status\":\"";
  document += status_name(status);
  document += "\",\"message\":";
  document += json_string(message, kScriptV2MessageLength);
  if (!channels.empty()) {
    document += ",\"channels\":[";
    for (std::size_t i = 0; i < channels.size(); ++i) {
      if (i > 0) document += ',';
      document += channel_record(channels[i]);
    }
    document += ']';
  }
  document += "}\n";
  return document;
}

}  // namespace velotrix
