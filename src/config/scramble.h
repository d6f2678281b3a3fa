// The scrambled password of a system profile: the constants of the stored
// format (key, check alphabet, body order), the key text of Velotrix.Key,
// and both directions of the scrambling. The sensor and velotrix-passwd share
// this one unit, so a text made by the tool is read the same way.
#ifndef VELOTRIX_CONFIG_SCRAMBLE_H_
#define VELOTRIX_CONFIG_SCRAMBLE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velotrix {

using PasswordKey = std::array<unsigned char, 32>;

inline constexpr std::size_t kScrambledLength = 24;  // header of 4, body of 20
inline constexpr std::size_t kHeaderLength = 4;
inline constexpr std::size_t kBodyLength = 20;
inline constexpr std::size_t kMaxPasswordLength = 20;
inline constexpr int kOffsetCount = 10;  // key offsets 0 to 9
inline constexpr std::size_t kKeyTextLength = 64;

// The built-in key: the key unless Velotrix.Key in the sensor directory
// holds another.
inline constexpr PasswordKey kDefaultPasswordKey = {
    0x13, 0x07, 0x1c, 0x05, 0x11, 0x0e, 0x19, 0x02, 0x16, 0x0b, 0x1d, 0x04, 0x10, 0x09, 0x1a, 0x03,
    0x15, 0x0c, 0x1f, 0x06, 0x12, 0x0f, 0x18, 0x01, 0x17, 0x0a, 0x1e, 0x08, 0x14, 0x0d, 0x1b, 0x11};
// The 63 characters that count for the check digit.
inline constexpr std::string_view kCheckAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
// P[i] = B[kBodyOrder[i]] for the body B after the exclusive-or.
inline constexpr std::array<std::size_t, kBodyLength> kBodyOrder = {
    7, 14, 2, 19, 11, 0, 16, 5, 9, 13, 3, 18, 1, 10, 6, 15, 12, 4, 17, 8};

enum class Unscrambled { kOk, kInvalid, kWrong };

bool in_check_alphabet(char c);

// The last decimal digit of the sum of the codes of the characters of
// `body` that belong to the check alphabet.
int check_digit(std::string_view body);

// Unscrambles a stored text with `key`. kInvalid: not 24 characters, or a
// header that is not four digits; kWrong: the check digit does not match.
// On kOk `password` holds the first n characters of the body (all 20 when n
// is 20 or more), ending at a NUL byte should the body hold one.
Unscrambled unscramble_with_key(std::string_view text, const PasswordKey& key,
                                std::string* password);

// The stored text for `password` (at most 20 characters) at key offset
// `offset` (0 to 9), the body filled after the password with `filling`
// (20 - password.size() characters). Returns the empty text on bad input.
std::string scramble_with_key(std::string_view password, int offset, std::string_view filling,
                              const PasswordKey& key);

// The text position (4 to 23) that body position `p` of P lands on.
std::size_t text_position_of(std::size_t p);

// Parses the first line of a key file (its line end already removed):
// exactly 64 hexadecimal digits in either case, each byte in 1..31.
bool parse_password_key(std::string_view line, PasswordKey* key);

// The key as a key file's line: 64 lower-case hexadecimal digits.
std::string password_key_text(const PasswordKey& key);

}  // namespace velotrix

#endif  // VELOTRIX_CONFIG_SCRAMBLE_H_
