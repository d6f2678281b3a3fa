#include "tools/passwd/passwd_core.h"

#include <array>

namespace velotrix {

namespace {

constexpr std::size_t kLabelWidth = 12;
constexpr std::size_t kValueColumn = 13;  // column 14, counted from 0
constexpr std::size_t kValueWidth = 60;   // columns 14 to 73
// Enough tries that a working random source never runs out of them.
constexpr int kMaxDraws = 1000;

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

char xor_byte(char c, unsigned char k) {
  return static_cast<char>(static_cast<unsigned char>(c) ^ k);
}

bool take_file_value(const std::vector<std::string>& args, std::size_t* i, std::string_view option,
                     std::string* value, std::string* error) {
  if (!value->empty()) {
    *error = std::string(option) + " is given twice";
    return false;
  }
  if (*i + 1 >= args.size() || args[*i + 1].empty()) {
    *error = std::string(option) + " needs a file name";
    return false;
  }
  *i += 1;
  *value = args[*i];
  return true;
}

// Whether the password's own characters stand safely in the text at `offset`.
bool offset_is_safe(std::string_view password, int offset, const PasswordKey& key) {
  for (std::size_t p = 0; p < password.size(); ++p) {
    const std::size_t b = kBodyOrder[p];
    const char c = xor_byte(password[p], key[static_cast<std::size_t>(offset) + b]);
    if (!safe_text_char(c, text_position_of(p) == kScrambledLength - 1)) return false;
  }
  return true;
}

// A filling character for body position p that scrambles to a safe one.
bool pick_filling(std::size_t p, int offset, const PasswordKey& key, const RandomBytes& random,
                  char* filling) {
  const unsigned char k = key[static_cast<std::size_t>(offset) + kBodyOrder[p]];
  const bool at_end = text_position_of(p) == kScrambledLength - 1;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    unsigned index = 0;
    if (!random_below(random, static_cast<unsigned>(kCheckAlphabet.size()), &index)) return false;
    const char c = kCheckAlphabet[index];
    if (safe_text_char(xor_byte(c, k), at_end)) {
      *filling = c;
      return true;
    }
  }
  return false;
}

bool text_is_safe(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!safe_text_char(text[i], i + 1 == text.size())) return false;
  }
  return true;
}

}  // namespace

bool parse_passwd_args(const std::vector<std::string>& args, PasswdOptions* options,
                       std::string* error) {
  PasswdOptions parsed;
  bool check = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options->action = PasswdAction::kHelp;
      return true;
    }
    if (arg == "--check") {
      if (check) {
        *error = "--check is given twice";
        return false;
      }
      check = true;
    } else if (arg == "--key-file") {
      if (!take_file_value(args, &i, arg, &parsed.key_file, error)) return false;
    } else if (arg == "--new-key-file") {
      if (!take_file_value(args, &i, arg, &parsed.new_key_file, error)) return false;
    } else {
      *error = arg.starts_with("--") ? "unknown option" : "unexpected argument";
      *error += " (the password is read from standard input, never from the command line)";
      return false;
    }
  }
  if (!parsed.new_key_file.empty()) {
    if (check || !parsed.key_file.empty()) {
      *error = "--new-key-file takes no other option";
      return false;
    }
    parsed.action = PasswdAction::kNewKeyFile;
  } else if (check) {
    parsed.action = PasswdAction::kCheck;
  }
  *options = parsed;
  return true;
}

std::string passwd_usage() {
  return "usage: velotrix-passwd [--key-file FILE]\n"
         "       velotrix-passwd --check [--key-file FILE]\n"
         "       velotrix-passwd --new-key-file FILE\n"
         "\n"
         "Without --check: reads a password (1 to 20 characters, printable ASCII) from\n"
         "standard input, without echo on a terminal, and prints the profile line\n"
         "\"Password...: <text>\".\n"
         "--check: reads a scrambled text (or a whole \"Password...:\" line) from standard\n"
         "input and says whether it is valid and how long its password is; exit status 0\n"
         "valid, 1 invalid or wrong.\n"
         "--key-file FILE: scramble or check with the key of FILE (the Velotrix.Key of the\n"
         "sensor directory) instead of the built-in key.\n"
         "--new-key-file FILE: writes a new random key to FILE, which must not exist yet.\n"
         "A new key makes every existing scrambled text invalid: scramble them again.\n"
         "Usage errors end with exit status 2.\n";
}

bool random_below(const RandomBytes& random, unsigned bound, unsigned* value) {
  if (bound == 0 || bound > 256) return false;
  // Bytes at or above the last whole multiple of `bound` are drawn again.
  const unsigned limit = 256 - 256 % bound;
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    unsigned char byte = 0;
    if (!random(&byte, 1)) return false;
    if (byte < limit) {
      *value = byte % bound;
      return true;
    }
  }
  return false;
}

bool safe_text_char(char c, bool at_end) {
  if (is_control(static_cast<unsigned char>(c))) return false;
  return !(at_end && c == ' ');
}

ScrambleFault scramble_for_profile(std::string_view password, const PasswordKey& key,
                                   const RandomBytes& random, std::string* text) {
  text->clear();
  if (password.empty()) return ScrambleFault::kEmpty;
  if (password.size() > kMaxPasswordLength) return ScrambleFault::kTooLong;
  for (const char c : password) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control(byte)) return ScrambleFault::kControlCharacter;
    if (byte > 0x7e) return ScrambleFault::kNotPrintableAscii;
  }
  std::array<int, kOffsetCount> safe_offsets{};
  unsigned safe_count = 0;
  for (int offset = 0; offset < kOffsetCount; ++offset) {
    if (offset_is_safe(password, offset, key)) safe_offsets[safe_count++] = offset;
  }
  if (safe_count == 0) return ScrambleFault::kNoSafeOffset;

  unsigned pick = 0;
  if (!random_below(random, safe_count, &pick)) return ScrambleFault::kNoRandom;
  const int offset = safe_offsets[pick];
  std::string filling(kBodyLength - password.size(), ' ');
  for (std::size_t i = 0; i < filling.size(); ++i) {
    if (!pick_filling(password.size() + i, offset, key, random, &filling[i])) {
      return ScrambleFault::kNoRandom;
    }
  }
  std::string made = scramble_with_key(password, offset, filling, key);
  std::string back;
  // The text must read back as the password, with nothing unsafe in it.
  if (!text_is_safe(made) || unscramble_with_key(made, key, &back) != Unscrambled::kOk ||
      back != password) {
    return ScrambleFault::kNoSafeOffset;
  }
  *text = made;
  return ScrambleFault::kNone;
}

std::string scramble_fault_message(ScrambleFault fault) {
  switch (fault) {
    case ScrambleFault::kNone:
      return {};
    case ScrambleFault::kEmpty:
      return "the password is empty";
    case ScrambleFault::kTooLong:
      return "the password is longer than 20 characters";
    case ScrambleFault::kControlCharacter:
      return "the password holds a control character, which cannot stand in a profile line";
    case ScrambleFault::kNotPrintableAscii:
      return "the password holds a character outside printable ASCII, which an editor may change "
             "when it saves the profile (as UTF-8, say); choose another password";
    case ScrambleFault::kNoSafeOffset:
      return "no key offset turns this password into a text that is safe in a profile line "
             "(no control character, no blank at its end); choose another password";
    case ScrambleFault::kNoRandom:
      return "no random bytes could be read from the system";
  }
  return {};
}

std::string text_to_check(std::string_view line) {
  if (line.substr(0, kLabelWidth) == kPasswordLabel) {
    return line.size() > kValueColumn ? std::string(line.substr(kValueColumn, kValueWidth))
                                      : std::string();
  }
  return std::string(line);
}

CheckVerdict check_scrambled_text(std::string_view text, const PasswordKey& key) {
  std::string password;
  switch (unscramble_with_key(text, key, &password)) {
    case Unscrambled::kInvalid:
      return {false,
              "invalid: not a scrambled password text (24 characters, a header of four "
              "digits)"};
    case Unscrambled::kWrong:
      return {false, "wrong: the check digit does not match (another key, or a damaged text)"};
    case Unscrambled::kOk:
      break;
  }
  if (password.empty()) return {false, "invalid: the text holds an empty password"};
  const std::string count = std::to_string(password.size());
  return {true,
          "valid: a password of " + count + (password.size() == 1 ? " character" : " characters")};
}

bool new_random_key(const RandomBytes& random, PasswordKey* key) {
  PasswordKey made{};
  for (unsigned char& byte : made) {
    unsigned value = 0;
    if (!random_below(random, 31, &value)) return false;
    byte = static_cast<unsigned char>(value + 1);
  }
  *key = made;
  return true;
}

}  // namespace velotrix
