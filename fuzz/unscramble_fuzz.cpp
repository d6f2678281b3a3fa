// Fuzz target: unscrambling a profile's password text with any key, and the
// way back. The input's first byte picks the test:
//   even: the rest is a key (32 bytes, each taken into 1..31) and a text to
//         unscramble; a text that unscrambles gives a password of at most 20
//         characters without a NUL byte;
//   odd:  the rest is a key, an offset, a password and its filling; what the
//         scrambler makes of them unscrambles to the same password.
// Each key also passes through its key file line and back unchanged.
#include "config/scramble.h"
#include "fuzz/fuzz_support.h"

using namespace velotrix;

namespace {

PasswordKey key_of(std::string_view bytes) {
  PasswordKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto byte = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    key[i] = static_cast<unsigned char>(byte % 31 + 1);
  }
  return key;
}

void check_key_line(const PasswordKey& key) {
  PasswordKey parsed{};
  if (!parse_password_key(password_key_text(key), &parsed) || parsed != key) {
    rule_broken("a key does not survive its key file line");
  }
}

void unscramble_any(std::string_view rest) {
  const PasswordKey key = key_of(rest.substr(0, 32));
  check_key_line(key);
  const std::string_view text = rest.size() > 32 ? rest.substr(32) : std::string_view();
  std::string password = "left over";
  const Unscrambled result = unscramble_with_key(text, key, &password);
  if (result != Unscrambled::kOk) {
    if (!password.empty()) rule_broken("a password left after a refused text");
    if (text.size() != kScrambledLength && result != Unscrambled::kInvalid) {
      rule_broken("a text of the wrong length not refused as invalid");
    }
    return;
  }
  if (text.size() != kScrambledLength) rule_broken("a text of the wrong length accepted");
  if (password.size() > kMaxPasswordLength) rule_broken("a password beyond 20", password);
  if (password.find('\0') != std::string::npos) rule_broken("a NUL byte in a password");
  // A key line is read like any other text of a profile: no harm in any text.
  PasswordKey parsed{};
  (void)parse_password_key(text, &parsed);
}

void round_trip(std::string_view rest) {
  const PasswordKey key = key_of(rest.substr(0, 32));
  rest.remove_prefix(rest.size() < 32 ? rest.size() : 32);
  if (rest.empty()) return;
  const int offset = static_cast<unsigned char>(rest[0]) % kOffsetCount;
  rest.remove_prefix(1);
  const std::string_view plain = rest.substr(0, kBodyLength);
  if (plain.empty()) return;
  const std::size_t length = static_cast<unsigned char>(plain[0]) % kBodyLength + 1;
  std::string body(plain.substr(1));
  body.resize(kBodyLength, 'x');
  const std::string password = body.substr(0, length);
  const std::string filling = body.substr(length);
  const std::string text = scramble_with_key(password, offset, filling, key);
  if (text.size() != kScrambledLength) rule_broken("a password that does not scramble");
  std::string back;
  if (unscramble_with_key(text, key, &back) != Unscrambled::kOk) {
    rule_broken("a scrambled text that does not unscramble", text);
  }
  const std::string expected = password.substr(0, password.find('\0'));
  if (back != expected) rule_broken("a password changed by the way back", back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = as_text(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    unscramble_any(rest);
  } else {
    round_trip(rest);
  }
  return 0;
}
