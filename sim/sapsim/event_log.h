// sapsim's log (--log FILE): one compact JSON object per line, keys in a
// fixed order, ASCII only, appended and flushed line by line.
#ifndef VELOTRIX_SIM_SAPSIM_EVENT_LOG_H_
#define VELOTRIX_SIM_SAPSIM_EVENT_LOG_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "sim/wire/wire.h"

namespace sapsim {

// A JSON string of 8-bit text: each byte outside 0x20-0x7E as \u00XX, the
// quote and the backslash escaped.
std::string json_text(std::string_view bytes);

std::string open_event(std::string_view system, const wire::OpenRequest& request, wire::Logon logon,
                       std::string_view done_instead);
std::string call_event(std::string_view system, const wire::CallRequest& request,
                       const wire::Outcome& outcome, std::string_view done_instead);
std::string close_event(std::string_view system);
std::string disconnect_event(std::string_view system);

// The log file, or none.
struct EventLog {
  std::FILE* file = nullptr;
};

bool open_event_log(const char* path, EventLog& log);

// Writes the line and a LF, then flushes. Nothing without a file.
void write_event(EventLog& log, const std::string& line);

}  // namespace sapsim

#endif  // VELOTRIX_SIM_SAPSIM_EVENT_LOG_H_
