// The local time of day, as the status lines and the start line show it.
#ifndef VELOTRIX_PLATFORM_CLOCK_H_
#define VELOTRIX_PLATFORM_CLOCK_H_

#include <chrono>
#include <string>

// The local time now as eight characters hh:mm:ss (24-hour clock).
std::string local_time_hms();

// The local time of day `from_now` ahead, as local_time_hms() then.
std::string local_time_hms_in(std::chrono::milliseconds from_now);

#endif  // VELOTRIX_PLATFORM_CLOCK_H_
