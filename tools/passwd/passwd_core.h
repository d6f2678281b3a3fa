// The logic of velotrix-passwd: its command line, turning a password into a
// stored text that is safe to write as a profile line, checking a stored
// text, and making a new random key.
#ifndef VELOTRIX_TOOLS_PASSWD_PASSWD_CORE_H_
#define VELOTRIX_TOOLS_PASSWD_PASSWD_CORE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/scramble.h"

namespace velotrix {

inline constexpr std::string_view kPasswordLabel = "Password...:";

enum class PasswdAction { kScramble, kCheck, kNewKeyFile, kHelp };

struct PasswdOptions {
  PasswdAction action = PasswdAction::kScramble;
  std::string key_file;      // empty: the built-in key
  std::string new_key_file;  // for kNewKeyFile
};

// Parses the arguments after the program's name. False with a message on a
// usage error; the message never repeats an argument that is no option's
// value, since that might be a password typed in the wrong place.
bool parse_passwd_args(const std::vector<std::string>& args, PasswdOptions* options,
                       std::string* error);

std::string passwd_usage();

// Fills a buffer with random bytes; false when no random source answered.
using RandomBytes = std::function<bool(unsigned char*, std::size_t)>;

// A uniformly chosen number in 0..bound-1 (bound 1 to 256).
bool random_below(const RandomBytes& random, unsigned bound, unsigned* value);

// A character that may stand in a stored text: no control character (0x00
// to 0x1F, 0x7F), and no blank at the text's end.
bool safe_text_char(char c, bool at_end);

enum class ScrambleFault {
  kNone,
  kEmpty,
  kTooLong,
  kControlCharacter,   // a byte below 0x20 or DEL: it scrambles to a control byte
  kNotPrintableAscii,  // a byte above 0x7E: an editor may change it when it saves the profile
  kNoSafeOffset,       // no key offset gives a safe text
  kNoRandom,
};

// Picks a key offset and a random filling from the check alphabet so that
// the stored text of `password` is safe, and makes it.
ScrambleFault scramble_for_profile(std::string_view password, const PasswordKey& key,
                                   const RandomBytes& random, std::string* text);

std::string scramble_fault_message(ScrambleFault fault);

// The stored text in a line given to --check: the value of a profile line
// "Password...: " (columns 14 to 73, as the sensor reads it) or the line
// itself.
std::string text_to_check(std::string_view line);

struct CheckVerdict {
  bool valid = false;
  std::string message;  // one line for standard output, never the password
};

CheckVerdict check_scrambled_text(std::string_view text, const PasswordKey& key);

// A new random key: 32 bytes, each in 1..31.
bool new_random_key(const RandomBytes& random, PasswordKey* key);

}  // namespace velotrix

#endif  // VELOTRIX_TOOLS_PASSWD_PASSWD_CORE_H_
