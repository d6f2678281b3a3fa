// One channel's record in each dialect's form, and the pieces those forms
// are made of.
#ifndef VELOTRIX_OUTPUT_CHANNEL_H_
#define VELOTRIX_OUTPUT_CHANNEL_H_

#include <string>
#include <string_view>

namespace velotrix {

// The XML record: name, the unit when there is one, and the value, escaped.
std::string xml_channel_record(std::string_view name, std::string_view value,
                               std::string_view unit);

// The Brackett record: a message and a statistic line under the key's
// statistic name (the channel name when `key` is empty).
std::string brackett_channel_record(std::string_view key, std::string_view name,
                                    std::string_view value, std::string_view unit);

// The Vestral record: "> name: value unit".
std::string vestral_channel_record(std::string_view name, std::string_view value,
                                   std::string_view unit);

// The key with blanks, "/", "\", "[" and "]" as "_", then its first "." as "_".
std::string statistic_key(std::string_view key);

// "#" for no unit, "%" for "PerCent", "mSec" for "TimeResponse", else the unit.
std::string short_unit(std::string_view unit);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_CHANNEL_H_
