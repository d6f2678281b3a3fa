/*
 * Looks up a named destination in the text of an ini file and loads such a file into a string. The
 * two steps are separate: the caller reads the file first, then passes its text to the search. The
 * search walks the text line by line, gathers the fields of the first matching entry as views into
 * that text, and copies them into the result only if they suffice for a connection.
 */
#include "sim/rfclib/saprfc_ini.h"

#include "sim/rfclib/regular_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace standin {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The views point into the caller's ini text, so an Entry must not outlive it.
struct Entry {
  std::string_view type, ashost, sysnr, gwhost, gwserv;
};

// Sets the field a key names, keeping the first value of a key.
void take_field(std::string_view key, std::string_view value, Entry& e) {
  std::string_view* field = nullptr;
  if (key == "TYPE") field = &e.type;
  if (key == "ASHOST") field = &e.ashost;
  if (key == "SYSNR") field = &e.sysnr;
  if (key == "GWHOST") field = &e.gwhost;
  if (key == "GWSERV") field = &e.gwserv;
  // An empty value does not count as the first one: after "SYSNR=" a later "SYSNR=01" still fills
  // the field.
  if (field != nullptr && field->empty()) *field = value;
}

// Leaves out untouched when it returns false.
bool complete(const Entry& e, DestinationEntry& out) {
  if (e.type == "A" && !e.ashost.empty() && !e.sysnr.empty()) {
    out = DestinationEntry{false, std::string(e.ashost), std::string(e.sysnr), ""};
    return true;
  }
  if (e.type == "2" && !e.gwhost.empty() && !e.gwserv.empty()) {
    out = DestinationEntry{true, std::string(e.gwhost), "", std::string(e.gwserv)};
    return true;
  }
  return false;
}

}  // namespace

bool find_destination(std::string_view ini_text, std::string_view name, DestinationEntry& entry) {
  bool inside = false;  // within the first entry of that name
  Entry found;
  std::size_t pos = 0;
  // For the text "A=1" the only line ends at 3, pos becomes 4, and 4 <= 3 ends the loop.
  while (pos <= ini_text.size()) {
    std::size_t end = ini_text.find('\n', pos);
    if (end == std::string_view::npos) end = ini_text.size();
    const std::string_view line = trim(ini_text.substr(pos, end - pos));
    pos = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "DEST") {
      // The next DEST line closes the entry, even if it repeats the name; inside stays true for
      // the check after the loop.
      if (inside) break;
      inside = (value == name);
      continue;
    }
    if (inside) take_field(key, value, found);
  }
  return inside && complete(found, entry);
}

bool read_destination_file(const char* path, std::string& content) {
  content.clear();
#ifdef _WIN32
  HANDLE h = open_regular_file(
      path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The limit of 1 GiB also keeps the later cast of the remaining size to DWORD lossless.
  bool ok = GetFileSizeEx(h, &size) != 0 && size.QuadPart >= 0 && size.QuadPart < (1LL << 30);
  if (ok) {
    content.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (ok && done < content.size()) {
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(content.size() - done);
      if (ReadFile(h, content.data() + done, want, &got, nullptr) == 0) ok = false;
      if (got == 0) break;  // the file shrank: take what is there
      done += got;
    }
    content.resize(done);
  }
  CloseHandle(h);
  return ok;
#else
  const int fd = open_regular_file(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && st.st_size < (1LL << 30);
  if (ok) {
    content.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < content.size()) {
      const ssize_t got = read(fd, content.data() + done, content.size() - done);
      if (got <= 0) break;  // the file shrank: take what is there
      done += static_cast<std::size_t>(got);
    }
    // Drops the zero bytes that resize put beyond what was really read.
    content.resize(done);
  }
  close(fd);
  return ok;
#endif
}

}  // namespace standin
