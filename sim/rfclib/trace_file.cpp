#include "sim/rfclib/trace_file.h"

#include <cstdio>

#include "sim/rfclib/regular_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace standin {

std::string format_trace_block(std::string_view operation, std::string_view timestamp,
                               std::string_view reason, wire::TraceMode mode,
                               const std::vector<std::string>& lines) {
  std::string block;
  if (mode == wire::TraceMode::none) return block;
  block.append("**** ERROR ").append(operation).append(" ").append(timestamp).append("\n");
  if (mode == wire::TraceMode::reason) {
    block.append("ERROR       ").append(reason).append("\n");
    return block;
  }
  for (const std::string& line : lines) block.append(line).append("\n");
  return block;
}

std::string local_timestamp() {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
#ifdef _WIN32
  SYSTEMTIME t;
  GetLocalTime(&t);
  year = t.wYear;
  month = t.wMonth;
  day = t.wDay;
  hour = t.wHour;
  minute = t.wMinute;
  second = t.wSecond;
#else
  const time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  year = t.tm_year + 1900;
  month = t.tm_mon + 1;
  day = t.tm_mday;
  hour = t.tm_hour;
  minute = t.tm_min;
  second = t.tm_sec;
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

void append_trace_block(std::string_view operation, std::string_view reason, wire::TraceMode mode,
                        const std::vector<std::string>& lines) {
  const std::string block = format_trace_block(operation, local_timestamp(), reason, mode, lines);
  if (!block.empty()) append_once(kTraceFileName, block);
}

bool append_once(const char* path, std::string_view bytes) {
#ifdef _WIN32
  HANDLE h = open_regular_file(path, FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Windows writes an append whole; Wine does not between processes unless
  // the writers take turns, so they do, on a byte far past any end.
  OVERLAPPED at = {};
  at.OffsetHigh = 0x7FFFFFFE;
  const bool locked = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
  DWORD written = 0;
  const bool ok =
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  if (locked) UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  return ok;
#else
  const int fd = open_regular_file(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return false;
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  close(fd);
  return written == static_cast<ssize_t>(bytes.size());
#endif
}

}  // namespace standin
