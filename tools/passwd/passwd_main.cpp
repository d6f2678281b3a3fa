// velotrix-passwd: turns a password into the scrambled text of a system
// profile's "Password...:" line, checks such texts, and makes key files.
#include <cstdio>
#include <string>
#include <vector>

#include "config/key_file.h"
#include "config/scramble.h"
#include "tools/passwd/passwd_core.h"
#include "tools/passwd/passwd_system.h"

namespace velotrix {
namespace {

// Status 1 is kept for a checked text that is not valid; whatever goes through fail(), system
// errors included, ends with 2.
constexpr int kValid = 0;
constexpr int kNotValid = 1;
constexpr int kUsageError = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "velotrix-passwd: %s\n", message.c_str());
  return kUsageError;
}

// The key is drawn before the file is created, so a failed random source leaves no file behind.
// Its 32 bytes become one line of 64 hexadecimal digits.
int write_new_key_file(const std::string& path) {
  PasswordKey key{};
  if (!new_random_key(system_random_bytes, &key)) {
    return fail("no random bytes could be read from the system");
  }
  switch (create_new_file(path, password_key_text(key) + "\n")) {
    case NewFile::kCreated:
      std::printf("new key written to %s; scramble every password again with --key-file\n",
                  path.c_str());
      return kValid;
    case NewFile::kExists:
      return fail(path + " exists already; a key file is never replaced");
    case NewFile::kFailed:
      break;
  }
  return fail("cannot create " + path);
}

// Sets `status` only when it returns false. The warning goes to standard error, which leaves
// standard output to the result line.
bool load_key(const std::string& path, PasswordKey* key, int* status) {
  if (path.empty()) {
    std::fputs(
        "velotrix-passwd: warning: no --key-file given, the built-in key is used; anyone who "
        "knows it can read the password (make a key of your own with --new-key-file)\n",
        stderr);
    *key = kDefaultPasswordKey;
    return true;
  }
  switch (read_key_file(path, key)) {
    case KeyFile::kLoaded:
      return true;
    case KeyFile::kAbsent:
    case KeyFile::kUnreadable:
      *status = fail("cannot read the key file " + path);
      return false;
    case KeyFile::kInvalid:
      break;
  }
  *status = fail(path + " is not a valid key file: its first line must be 64 hexadecimal " +
                 "digits, each byte 01 to 1f");
  return false;
}

// The text is read with the echo on, as it is not the password itself. An empty input is not
// handled apart: the empty line is judged like any other.
int check_text(const PasswordKey& key) {
  std::string line;
  bool too_long = false;
  // A longer line holds no stored text, as its first 1024 characters show.
  read_input_line(false, &line, &too_long);
  const CheckVerdict verdict = check_scrambled_text(text_to_check(line), key);
  std::printf("%s\n", verdict.message.c_str());
  return verdict.valid ? kValid : kNotValid;
}

int scramble(const PasswordKey& key) {
  std::string password;
  bool too_long = false;
  // The result is not needed: at the end of the input the password is empty, and
  // scramble_for_profile answers kEmpty.
  read_input_line(true, &password, &too_long);
  if (too_long) return fail(scramble_fault_message(ScrambleFault::kTooLong));
  std::string text;
  const ScrambleFault fault = scramble_for_profile(password, key, system_random_bytes, &text);
  const std::size_t length = password.size();
  password.assign(length, '\0');
  if (fault != ScrambleFault::kNone) return fail(scramble_fault_message(fault));
  // Only a warning: the line is still printed and the status is 0.
  if (length == 1) {
    std::fputs(
        "velotrix-passwd: warning: the sensor refuses a password of one character "
        "(error 1003)\n",
        stderr);
  }
  // Label and blank take 13 columns, so the text starts at column 14, where text_to_check looks
  // for it. The label is copied to a string because %s needs a terminating NUL, which a
  // string_view does not promise.
  std::printf("%s %s\n", std::string(kPasswordLabel).c_str(), text.c_str());
  return kValid;
}

// The tool's work, in the sensor's namespace like the code it uses.
int run(int argc, char** argv) {
  // Skips the program's name, and copes with an argc of 0, where there is none to skip.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  PasswdOptions options;
  std::string error;
  if (!parse_passwd_args(args, &options, &error)) {
    return fail(error + "\n" + passwd_usage());
  }
  // Help and new key files end here, before load_key, so they never bring up the warning about the
  // built-in key.
  switch (options.action) {
    case PasswdAction::kHelp:
      std::fputs(passwd_usage().c_str(), stdout);
      return kValid;
    case PasswdAction::kNewKeyFile:
      return write_new_key_file(options.new_key_file);
    case PasswdAction::kCheck:
    case PasswdAction::kScramble:
      break;
  }
  PasswordKey key{};
  int status = kUsageError;
  if (!load_key(options.key_file, &key, &status)) return status;
  return options.action == PasswdAction::kCheck ? check_text(key) : scramble(key);
}

}  // namespace
}  // namespace velotrix

int main(int argc, char** argv) {
  return velotrix::run(argc, argv);
}
