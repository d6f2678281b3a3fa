// The ScriptV2 dialect: the one JSON document of the monitor's Script v2
// sensor, with its status, its message and its channels, and the ids that
// key a channel's history in the monitor.
#ifndef VELOTRIX_OUTPUT_SCRIPT_V2_H_
#define VELOTRIX_OUTPUT_SCRIPT_V2_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velotrix {

// The monitor's bounds: a message of at most 2000 characters, at most 50
// channels, channel ids from 10 to 2147483647 (0 to 9 are its own).
inline constexpr std::size_t kScriptV2MessageLength = 2000;
inline constexpr std::size_t kScriptV2ChannelLimit = 50;
inline constexpr std::uint32_t kScriptV2LargestId = 2147483647;

// A single-system run's channels have fixed ids by class (Dialog first):
// 10 to 16 for counts, 20 to 26 in percent mode, so that switching the mode
// never mixes the two histories.
inline constexpr std::uint32_t kScriptV2CountIds = 10;
inline constexpr std::uint32_t kScriptV2PercentIds = 20;
// A multi-system run's ids come from the channel names, from 100 on.
inline constexpr std::uint32_t kScriptV2NamedIds = 100;

enum class ScriptV2Status { kOk, kWarning, kError };

struct ScriptV2Channel {
  std::uint32_t id = 0;
  std::u32string name;
  std::uint64_t value = 0;
  bool percent = false;  // kind "percent", else "count"
};

// 32-bit FNV-1a over the bytes.
std::uint32_t fnv1a_32(std::string_view bytes);

// The id of a channel name (its UTF-8 bytes): 100 + FNV-1a % 2147483548,
// so every id from 100 to 2147483647 can come out.
std::uint32_t script_v2_name_id(std::string_view utf8_name);

// Gives each channel the id of its name; a channel whose id an earlier one
// already has takes the next free id after it (from 2147483647 on to 100),
// so that the ids stay unique and in listing order.
void assign_name_ids(std::vector<ScriptV2Channel>* channels);

// The document, one line and a line end: the message cut to 2000
// characters, the channels (none: no "channels" member) as integers.
std::string script_v2_document(ScriptV2Status status, std::u32string_view message,
                               const std::vector<ScriptV2Channel>& channels);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_SCRIPT_V2_H_
