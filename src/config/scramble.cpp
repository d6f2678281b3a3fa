#include "config/scramble.h"

namespace velotrix {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char xor_byte(char c, unsigned char k) {
  return static_cast<char>(static_cast<unsigned char>(c) ^ k);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_check_alphabet(char c) {
  return c != '\0' && kCheckAlphabet.find(c) != std::string_view::npos;
}

int check_digit(std::string_view body) {
  unsigned sum = 0;
  for (const char c : body) {
    if (in_check_alphabet(c)) sum += static_cast<unsigned char>(c);
  }
  return static_cast<int>(sum % 10);
}

std::size_t text_position_of(std::size_t p) {
  return kHeaderLength + kBodyOrder[p];
}

Unscrambled unscramble_with_key(std::string_view text, const PasswordKey& key,
                                std::string* password) {
  password->clear();
  if (text.size() != kScrambledLength) return Unscrambled::kInvalid;
  char header[kHeaderLength];
  for (std::size_t i = 0; i < kHeaderLength; ++i) {
    header[i] = xor_byte(text[i], key[i]);
    if (!is_digit(header[i])) return Unscrambled::kInvalid;
  }
  const int check = header[0] - '0';
  const std::size_t offset = static_cast<std::size_t>(header[1] - '0');
  const std::size_t length = static_cast<std::size_t>((header[2] - '0') * 10 + (header[3] - '0'));

  std::string body(kBodyLength, '\0');
  for (std::size_t i = 0; i < kBodyLength; ++i) {
    body[i] = xor_byte(text[kHeaderLength + i], key[offset + i]);
  }
  std::string plain(kBodyLength, '\0');
  for (std::size_t i = 0; i < kBodyLength; ++i) plain[i] = body[kBodyOrder[i]];

  if (check_digit(plain) != check) return Unscrambled::kWrong;
  plain.resize(length < kBodyLength ? length : kBodyLength);
  // The password is handed on as a C string: it ends at a NUL byte.
  const std::size_t nul = plain.find('\0');
  if (nul != std::string::npos) plain.resize(nul);
  *password = plain;
  return Unscrambled::kOk;
}

std::string scramble_with_key(std::string_view password, int offset, std::string_view filling,
                              const PasswordKey& key) {
  if (password.size() > kMaxPasswordLength || offset < 0 || offset >= kOffsetCount ||
      password.size() + filling.size() != kBodyLength) {
    return {};
  }
  std::string plain(password);
  plain += filling;
  const std::size_t length = password.size();

  std::string text(kScrambledLength, '\0');
  const char header[kHeaderLength] = {
      static_cast<char>('0' + check_digit(plain)), static_cast<char>('0' + offset),
      static_cast<char>('0' + length / 10), static_cast<char>('0' + length % 10)};
  for (std::size_t i = 0; i < kHeaderLength; ++i) text[i] = xor_byte(header[i], key[i]);
  for (std::size_t p = 0; p < kBodyLength; ++p) {
    const std::size_t b = kBodyOrder[p];
    text[kHeaderLength + b] = xor_byte(plain[p], key[static_cast<std::size_t>(offset) + b]);
  }
  return text;
}

bool parse_password_key(std::string_view line, PasswordKey* key) {
  if (line.size() != kKeyTextLength) return false;
  PasswordKey parsed{};
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const int high = hex_value(line[2 * i]);
    const int low = hex_value(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    const int value = high * 16 + low;
    if (value < 1 || value > 31) return false;
    parsed[i] = static_cast<unsigned char>(value);
  }
  *key = parsed;
  return true;
}

std::string password_key_text(const PasswordKey& key) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  text.reserve(kKeyTextLength);
  for (const unsigned char byte : key) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  return text;
}

}  // namespace velotrix
