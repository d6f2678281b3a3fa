/*
 * Tests the password tool's logic from random drawing to argument parsing, mostly with generators
 * started from fixed numbers, so that a failing run repeats. The scrambling tests make a text with
 * scramble_for_profile and read it back with unscramble_with_key, under the built-in key and one
 * from new_random_key, or hand in passwords that must be refused. The other tests bend a good text
 * to reach single verdicts, script the bytes behind random_below, or walk through tables of cases.
 */
#include "tools/passwd/passwd_core.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/scramble.h"
#include "tools/passwd/passwd_system.h"

namespace velotrix {

namespace {

// A repeatable random source for the tests.
RandomBytes seeded_source(unsigned seed) {
  // The engine sits behind a shared pointer, so copies of the returned function go on in one
  // sequence; a copied engine would repeat its bytes in each copy.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](unsigned char* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<unsigned char>((*engine)());
    return true;
  };
}

// Gives 1 to 20 characters, so kEmpty and kTooLong cannot occur. A drawn 0x7f is dropped and drawn
// again, which keeps the length at n and rules out kControlCharacter too.
std::string random_password(std::mt19937* engine, bool eight_bit) {
  std::uniform_int_distribution<int> length(1, 20);
  std::uniform_int_distribution<int> byte(0x20, eight_bit ? 0xff : 0x7e);
  std::string password;
  const int n = length(*engine);
  while (static_cast<int>(password.size()) < n) {
    const int c = byte(*engine);
    if (c != 0x7f) password += static_cast<char>(c);
  }
  return password;
}

// Every byte above 0x7E.
const std::string kEightBitBytes = [] {
  std::string bytes;
  for (int c = 0x80; c <= 0xff; ++c) bytes += static_cast<char>(c);
  return bytes;
}();

// Returns void because ASSERT_EQ needs that; a wrong size ends this function only, and the calling
// test goes on.
void expect_safe_text(const std::string& text) {
  ASSERT_EQ(text.size(), 24u);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "control byte in " << text;
  }
  EXPECT_NE(text.back(), ' ');
}

TEST(ScrambleForProfile, RoundTripsThroughTheSensorsUnscrambler) {
  std::mt19937 engine(4711);
  const RandomBytes random = seeded_source(17);
  PasswordKey own_key{};
  ASSERT_TRUE(new_random_key(seeded_source(99), &own_key));
  int made = 0;
  int printable = 0;
  for (int i = 0; i < 20000; ++i) {
    // The two remainders cover all four pairs of key and character range: of every four rounds, 0
    // and 1 use printable passwords and 2 and 3 eight-bit ones, with the keys alternating.
    const bool use_own_key = i % 2 == 1;
    const PasswordKey& key = use_own_key ? own_key : kDefaultPasswordKey;
    const std::string password = random_password(&engine, i % 4 >= 2);
    std::string text;
    const ScrambleFault fault = scramble_for_profile(password, key, random, &text);
    if (password.find_first_of(kEightBitBytes) != std::string::npos) {
      EXPECT_EQ(fault, ScrambleFault::kNotPrintableAscii) << password;
      EXPECT_EQ(text, "");
      continue;
    }
    ++printable;
    if (fault == ScrambleFault::kNoSafeOffset) continue;  // rare, and refused cleanly
    ASSERT_EQ(fault, ScrambleFault::kNone) << password;
    ++made;
    expect_safe_text(text);
    std::string back;
    ASSERT_EQ(unscramble_with_key(text, key, &back), Unscrambled::kOk) << password;
    EXPECT_EQ(back, password);
  }
  // Half of the 20000 rounds are printable by construction; the rest of the count comes from
  // eight-bit rounds that happened to draw no high byte, such as short passwords.
  EXPECT_GT(printable, 10000);
  // Bounds the skipped kNoSafeOffset cases: with 12000 printable passwords, more than 11400 must
  // have been stored.
  EXPECT_GT(made, printable * 95 / 100);
}

TEST(ScrambleForProfile, DifferentTextsForTheSamePassword) {
  const RandomBytes random = seeded_source(5);
  std::set<std::string> texts;
  for (int i = 0; i < 50; ++i) {
    std::string text;
    ASSERT_EQ(scramble_for_profile("Secret1", kDefaultPasswordKey, random, &text),
              ScrambleFault::kNone);
    texts.insert(text);
  }
  // The filling is random, so a few equal texts among the 50 are tolerated; the set counts them
  // once.
  EXPECT_GT(texts.size(), 40u);
}

TEST(ScrambleForProfile, RefusesWhatCannotBeStored) {
  // A password whose characters turn into DEL at every one of the ten offsets.
  std::string no_offset(20, 'a');
  // Spoils one password character per offset. With the key byte 0x13 the character is 0x7f ^ 0x13
  // = 0x6c, 'l', which the same byte turns back into 0x7f. Key bytes of 1 to 31 give characters
  // from 0x60 to 0x7e, so the password passes the check for printable characters and fails only at
  // the offsets.
  for (int offset = 0; offset < kOffsetCount; ++offset) {
    const std::size_t b = kBodyOrder[static_cast<std::size_t>(offset)];
    no_offset[static_cast<std::size_t>(offset)] =
        static_cast<char>(0x7f ^ kDefaultPasswordKey[static_cast<std::size_t>(offset) + b]);
  }
  struct Case {
    std::string password;
    ScrambleFault fault;
  };
  // The rows sit on both sides of each limit: 20 and 21 characters, 0x7e and 0x7f. The explicit
  // length 5 keeps the NUL inside its string, which would otherwise end there.
  const Case cases[] = {
      {"", ScrambleFault::kEmpty},
      {std::string(21, 'a'), ScrambleFault::kTooLong},
      {"tab\there", ScrambleFault::kControlCharacter},
      {std::string("nul\0x", 5), ScrambleFault::kControlCharacter},
      {"del\x7f", ScrambleFault::kControlCharacter},
      {"caf\xe9", ScrambleFault::kNotPrintableAscii},      // Latin-1
      {"caf\xc3\xa9", ScrambleFault::kNotPrintableAscii},  // UTF-8
      {"\x80", ScrambleFault::kNotPrintableAscii},
      {"\xff" + std::string(19, 'a'), ScrambleFault::kNotPrintableAscii},
      {" ~", ScrambleFault::kNone},  // the first and the last printable character
      {no_offset, ScrambleFault::kNoSafeOffset},
      {std::string(20, 'a'), ScrambleFault::kNone},
      {"x", ScrambleFault::kNone},
  };
  for (const Case& c : cases) {
    // The old content shows that a refusal clears the text and does not just leave it alone.
    std::string text = "old";
    EXPECT_EQ(scramble_for_profile(c.password, kDefaultPasswordKey, seeded_source(1), &text),
              c.fault)
        << c.password;
    if (c.fault != ScrambleFault::kNone) {
      EXPECT_EQ(text, "");
      // Searching for an empty string finds it at position 0, so the empty password would fail
      // this check with any message.
      if (!c.password.empty()) {
        EXPECT_EQ(scramble_fault_message(c.fault).find(c.password), std::string::npos);
      }
    }
  }
  const RandomBytes broken = [](unsigned char*, std::size_t) { return false; };
  std::string text;
  EXPECT_EQ(scramble_for_profile("Secret1", kDefaultPasswordKey, broken, &text),
            ScrambleFault::kNoRandom);
}

TEST(RandomBelow, StaysInRangeAndDrawsAgainAboveTheLastMultiple) {
  // 63 fits four times into 256, up to 252, so 251 is the highest byte that may be used. Taking
  // 255 as it is would give 3 in the first check, and low values would come up too often.
  std::vector<unsigned char> bytes = {255, 252, 251, 0, 62, 63};
  std::size_t next = 0;
  // The script is shared by all calls below, and the expected values count on one byte being taken
  // per draw.
  const RandomBytes scripted = [&](unsigned char* buffer, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) buffer[i] = bytes[next++ % bytes.size()];
    return true;
  };
  unsigned value = 99;
  ASSERT_TRUE(random_below(scripted, 63, &value));
  EXPECT_EQ(value, 251u % 63);  // 255 and 252 drawn again
  ASSERT_TRUE(random_below(scripted, 63, &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(random_below(scripted, 63, &value));
  EXPECT_EQ(value, 62u);
  ASSERT_TRUE(random_below(scripted, 63, &value));
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(random_below(scripted, 0, &value));
}

TEST(NewRandomKey, BytesInOneToThirtyOneAndUsable) {
  // Twenty keys give 640 bytes for 31 possible values, enough for each value to turn up; the fixed
  // seeds make the outcome repeatable.
  std::set<unsigned> seen;
  for (unsigned seed = 0; seed < 20; ++seed) {
    PasswordKey key{};
    ASSERT_TRUE(new_random_key(seeded_source(seed), &key));
    for (const unsigned char byte : key) {
      EXPECT_GE(byte, 1);
      EXPECT_LE(byte, 31);
      seen.insert(byte);
    }
    PasswordKey parsed{};
    EXPECT_TRUE(parse_password_key(password_key_text(key), &parsed));
    EXPECT_EQ(parsed, key);
  }
  EXPECT_EQ(seen.size(), 31u);
  // These bytes cannot be foreseen, so only success is checked.
  PasswordKey from_system{};
  EXPECT_TRUE(new_random_key(system_random_bytes, &from_system));
}

TEST(CheckScrambledText, SaysValidWrongOrInvalidWithoutThePassword) {
  std::string text;
  ASSERT_EQ(scramble_for_profile("Secret1", kDefaultPasswordKey, seeded_source(3), &text),
            ScrambleFault::kNone);
  CheckVerdict verdict = check_scrambled_text(text, kDefaultPasswordKey);
  EXPECT_TRUE(verdict.valid);
  EXPECT_EQ(verdict.message, "valid: a password of 7 characters");

  PasswordKey other{};
  ASSERT_TRUE(new_random_key(seeded_source(8), &other));
  verdict = check_scrambled_text(text, other);
  // The message is left unchecked, since what another key makes of the text depends on the bytes
  // drawn.
  EXPECT_FALSE(verdict.valid);

  verdict = check_scrambled_text(text.substr(1), kDefaultPasswordKey);
  EXPECT_FALSE(verdict.valid);
  EXPECT_EQ(verdict.message.rfind("invalid:", 0), 0u);

  std::string wrong = text;
  // Undoes the key byte 0x13, moves the digit on by one and scrambles it again. A stored '*' is
  // the digit 9 (0x2a ^ 0x13 = 0x39); it becomes 0, stored as '#'. The character is still a digit,
  // so the verdict is "wrong:" and not "invalid:".
  wrong[0] = static_cast<char>(((((text[0] ^ 0x13) - '0') + 1) % 10 + '0') ^ 0x13);
  verdict = check_scrambled_text(wrong, kDefaultPasswordKey);
  EXPECT_FALSE(verdict.valid);
  EXPECT_EQ(verdict.message.rfind("wrong:", 0), 0u);

  std::string empty = text;  // length digits 00
  empty[2] = static_cast<char>('0' ^ kDefaultPasswordKey[2]);
  empty[3] = static_cast<char>('0' ^ kDefaultPasswordKey[3]);
  verdict = check_scrambled_text(empty, kDefaultPasswordKey);
  EXPECT_FALSE(verdict.valid);
  EXPECT_EQ(verdict.message, "invalid: the text holds an empty password");
}

// The label has 12 characters and column 13 is skipped whatever it holds, so at most 60 characters
// remain. A leading blank must survive in a bare text: under the built-in key a first digit 3 is
// stored as 0x33 ^ 0x13 = 0x20.
TEST(TextToCheck, TakesTheValueOfAProfileLine) {
  EXPECT_EQ(text_to_check("Password...: abc"), "abc");
  EXPECT_EQ(text_to_check("Password...:xabc"), "abc");
  EXPECT_EQ(text_to_check("Password...:"), "");
  EXPECT_EQ(text_to_check("Password...: " + std::string(70, 'x')), std::string(60, 'x'));
  EXPECT_EQ(text_to_check(" abc"), " abc");
  EXPECT_EQ(text_to_check("password...: abc"), "password...: abc");
}

TEST(ParsePasswdArgs, ActionsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    PasswdAction action;
    std::string key_file;
    std::string new_key_file;
  };
  // An empty key file name is refused because an empty key_file stands for the built-in key. In
  // the failing rows the action is only a filler, as the loop stops before comparing options.
  const Case cases[] = {
      {{}, true, PasswdAction::kScramble, "", ""},
      {{"--key-file", "k"}, true, PasswdAction::kScramble, "k", ""},
      {{"--check"}, true, PasswdAction::kCheck, "", ""},
      {{"--key-file", "k", "--check"}, true, PasswdAction::kCheck, "k", ""},
      {{"--new-key-file", "n"}, true, PasswdAction::kNewKeyFile, "", "n"},
      {{"--help"}, true, PasswdAction::kHelp, "", ""},
      {{"--check", "--help"}, true, PasswdAction::kHelp, "", ""},
      {{"--key-file"}, false, {}, "", ""},
      {{"--key-file", ""}, false, {}, "", ""},
      {{"--key-file", "a", "--key-file", "b"}, false, {}, "", ""},
      {{"--check", "--check"}, false, {}, "", ""},
      {{"--new-key-file", "n", "--check"}, false, {}, "", ""},
      {{"--new-key-file", "n", "--key-file", "k"}, false, {}, "", ""},
      {{"--verbose"}, false, {}, "", ""},
      {{"Secret1"}, false, {}, "", ""},
  };
  for (const Case& c : cases) {
    PasswdOptions options;
    std::string error;
    const bool ok = parse_passwd_args(c.args, &options, &error);
    EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.args);
    if (!ok) {
      EXPECT_FALSE(error.empty());
      // A password typed on the command line is never repeated.
      EXPECT_EQ(error.find("Secret1"), std::string::npos);
      continue;
    }
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.key_file, c.key_file);
    EXPECT_EQ(options.new_key_file, c.new_key_file);
  }
}

}  // namespace

}  // namespace velotrix
