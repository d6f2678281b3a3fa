/*
 * Formats the current local time, or one shifted from it, as text. Each public function reads the
 * system clock anew, so two calls may differ.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace velotrix {

namespace {

std::tm local_at(std::time_t at) {
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &at);
#else
  localtime_r(&at, &parts);
#endif
  return parts;
}

std::string hms(const std::tm& t) {
  char text[16];
  // The remainders hold each field to two digits, which keeps the text within the buffer.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100,
                t.tm_sec % 100);
  return text;
}

}  // namespace

std::string local_time_hms() {
  return hms(local_at(std::time(nullptr)));
}

std::string local_date_time() {
  const std::tm t = local_at(std::time(nullptr));
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string local_time_hms_in(std::chrono::milliseconds from_now) {
  // The cast drops part seconds: 1999 ms count as 1 s.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(from_now).count();
  return hms(local_at(std::time(nullptr) + static_cast<std::time_t>(seconds)));
}

}  // namespace velotrix
