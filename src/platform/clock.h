// The local time, as the status lines and the start line show the time of
// day, and as trace blocks show date and time.
#ifndef VELOTRIX_PLATFORM_CLOCK_H_
#define VELOTRIX_PLATFORM_CLOCK_H_

#include <chrono>
#include <string>

namespace velotrix {

// The local time now as eight characters hh:mm:ss (24-hour clock).
std::string local_time_hms();

// The local time of day `from_now` ahead, as local_time_hms() then.
std::string local_time_hms_in(std::chrono::milliseconds from_now);

// The local date and time now as "yyyy-mm-dd hh:mm:ss".
std::string local_date_time();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_CLOCK_H_
