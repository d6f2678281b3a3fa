/*
 * Gives the password tool its random bytes, its input line and its new files, with one branch for
 * Windows and one for POSIX systems. Input passes through read_raw_line in every case; for a
 * secret on a terminal, read_without_echo wraps it with a prompt and a change of the terminal's
 * mode that is undone afterwards.
 */
#include "tools/passwd/passwd_system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/random.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace velotrix {

bool system_random_bytes(unsigned char* buffer, std::size_t size) {
#ifdef _WIN32
  return BCRYPT_SUCCESS(
      BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
#else
  // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // goes on from `done` until the buffer is full.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = getrandom(buffer + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
#endif
}

namespace {

// Reads up to a LF or the end of the input; CR LF and a trailing CR end the
// line too.
bool read_raw_line(std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  // Tells an empty line, where at least the LF was read, from an input that had already ended.
  bool any = false;
  for (;;) {
    const int c = std::getchar();
    if (c == EOF) break;
    any = true;
    if (c == '\n') break;
    if (line->size() < kMaxInputLine) {
      line->push_back(static_cast<char>(c));
    } else {
      *too_long = true;
    }
  }
  // In a line that is too long the last character kept is not the line's end, so a CR there stays.
  if (!line->empty() && line->back() == '\r' && !*too_long) line->pop_back();
  return any;
}

#ifdef _WIN32

bool read_without_echo(std::string* line, bool* too_long) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return read_raw_line(line, too_long);
  }
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  const bool any = read_raw_line(line, too_long);
  SetConsoleMode(input, mode);
  // With the echo off the user's Enter does not show, so the line break is written here; the other
  // branch gets it from ECHONL.
  std::fputs("\n", stderr);
  return any;
}

#else

// Global because a signal handler receives nothing but the signal's number.
termios saved_terminal;

// Brings the echo back when the user interrupts the prompt.
void restore_terminal_and_end(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  // The default action must be back before the signal is raised again; the process then ends by
  // that signal, as its parent expects.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool read_without_echo(std::string* line, bool* too_long) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
    return read_raw_line(line, too_long);
  }
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  termios quiet = saved_terminal;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  quiet.c_lflag |= ECHONL;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  // The handlers stand before the echo goes off and leave after it is back, so none of these
  // signals can end the program with a silent terminal.
  for (const int s : signals) std::signal(s, restore_terminal_and_end);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  const bool any = read_raw_line(line, too_long);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  for (const int s : signals) std::signal(s, SIG_DFL);
  return any;
}

#endif

}  // namespace

bool read_input_line(bool secret, std::string* line, bool* too_long) {
#ifdef _WIN32
  // Line ends are handled here; Ctrl-Z has no meaning.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  if (secret) return read_without_echo(line, too_long);
  return read_raw_line(line, too_long);
}

NewFile create_new_file(std::string_view path, std::string_view content) {
  const std::string host = host_path(path);
#ifdef _WIN32
  const int fd =
      _open(host.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  // O_EXCL makes the test for an existing file and the creation one step.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
#endif
  if (fd < 0) {
    std::error_code error;
    // errno is read first, because exists() may change it.
    const bool exists = errno == EEXIST || std::filesystem::exists(host, error);
    return exists ? NewFile::kExists : NewFile::kFailed;
  }
#ifdef _WIN32
  const bool written = _write(fd, content.data(), static_cast<unsigned>(content.size())) ==
                       static_cast<int>(content.size());
  const bool closed = _close(fd) == 0;
#else
  const bool written =
      write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const bool closed = close(fd) == 0;
#endif
  if (written && closed) return NewFile::kCreated;
  // Removes only what this call created, since an existing file never gets past the open.
  std::remove(host.c_str());
  return NewFile::kFailed;
}

}  // namespace velotrix
