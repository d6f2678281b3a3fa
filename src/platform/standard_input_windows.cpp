// Standard input on Windows: a read from a pipe cannot be given a timeout, so
// a thread of its own reads while the run waits for it at most the wait. A
// thread still blocked then keeps its buffer until the process ends, which
// cuts it off; the run takes the bytes the thread had published by then.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/standard_input.h"

namespace velotrix {

namespace {

// What the reading thread shares with the run: it writes bytes only past
// `published`, and publishes them after writing them.
struct Reading {
  Reading(HANDLE from, std::size_t limit) : input(from), bytes(limit) {}
  HANDLE input;
  std::vector<char> bytes;
  std::atomic<std::size_t> published{0};
};

DWORD WINAPI read_until_end(void* parameter) {
  Reading* reading = static_cast<Reading*>(parameter);
  constexpr std::size_t kPiece = 1024;
  for (;;) {
    const std::size_t have = reading->published.load();
    const std::size_t wanted = std::min(kPiece, reading->bytes.size() - have);
    if (wanted == 0) return 0;
    DWORD got = 0;
    // A pipe's end is a failed read (its writer closed it), a file's a read
    // of nothing.
    if (!ReadFile(reading->input, reading->bytes.data() + have, static_cast<DWORD>(wanted), &got,
                  nullptr) ||
        got == 0) {
      return 0;
    }
    reading->published.store(have + got);
  }
}

HANDLE standard_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input == INVALID_HANDLE_VALUE ? nullptr : input;
}

}  // namespace

bool standard_input_carries_parameters() {
  const HANDLE input = standard_input();
  if (input == nullptr) return false;
  // A console and NUL are FILE_TYPE_CHAR; what cannot be told is
  // FILE_TYPE_UNKNOWN.
  const DWORD type = GetFileType(input);
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

std::string read_standard_input(std::size_t limit, std::chrono::milliseconds wait) {
  const HANDLE input = standard_input();
  if (input == nullptr || limit == 0) return std::string();
  Reading* reading = new Reading(input, limit);
  const HANDLE thread = CreateThread(nullptr, 0, read_until_end, reading, 0, nullptr);
  if (thread == nullptr) {
    // Without a thread nothing is read: a read here could block for good.
    delete reading;
    return std::string();
  }
  const bool ended = WaitForSingleObject(thread, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
  CloseHandle(thread);
  const std::size_t have = reading->published.load();
  std::string text(reading->bytes.data(), have);
  // A thread still reading owns its buffer from now on.
  if (ended) delete reading;
  return text;
}

}  // namespace velotrix
