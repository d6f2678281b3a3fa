// The channel writer: one channel's record in the form of the output dialect.
#ifndef VELOTRIX_OUTPUT_CHANNEL_H_
#define VELOTRIX_OUTPUT_CHANNEL_H_

#include <string>
#include <string_view>

// Channels written so far by this process, dropped ones included.
extern unsigned channel_count;

// Appends the channel's record to output_buffer (or nothing, as the dialect
// decides). `key` may be empty; the name then serves as key.
void write_channel(std::string_view key, std::string_view name, std::string_view value,
                   std::string_view unit);

// The key with blanks, "/", "\", "[" and "]" as "_", then its first "." as "_".
std::string statistic_key(std::string_view key);

// "#" for no unit, "%" for "PerCent", "mSec" for "TimeResponse", else the unit.
std::string short_unit(std::string_view unit);

// The channel number after the first "CH=" of `upper`, read from `text` at the
// same place: at most three characters, fewer before a ",", read like atoi.
// -1 when `upper` holds no "CH=" (a negative number never selects a channel).
int selected_channel(std::string_view text, std::string_view upper);

#endif  // VELOTRIX_OUTPUT_CHANNEL_H_
