// Fuzz target: the system profile reader on any file content, in both kinds
// of run. A multi-system run must return a fault mark and never end the run;
// a single-system run returns only with a valid profile and otherwise ends
// with an error document and status 2. Whatever it returns holds only values
// the profile's rules allow, and a profile whose lines fit one piece is
// valid in both kinds of run or in neither (but for the product name).
#include <cstdio>

#include "config/system_profile.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::string_view kName = "FUZZ.P00";
constexpr std::size_t kValueWidth = 60;

// The profile file as the reader gets it: open, positioned at its start.
InputFile open_content(const std::uint8_t* data, std::size_t size) {
  InputFile file;
  file.handle = size == 0 ? std::fopen("/dev/null", "rb")
                          : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file.handle == nullptr) rule_broken("open the content");
  return file;
}

void check_fields(const SystemProfile& p) {
  const std::string* fields[] = {&p.extcompany, &p.extproduct, &p.destination, &p.client,
                                 &p.user,       &p.password,   &p.language,    &p.mode,
                                 &p.hostname,   &p.sysnr,      &p.gwhost,      &p.gwservice};
  for (const std::string* field : fields) {
    if (field->size() > kValueWidth) rule_broken("a value beyond column 73", *field);
    if (field->find('\0') != std::string::npos) rule_broken("a NUL byte in a value", *field);
    // The password is what the text unscrambles to: any byte but NUL.
    if (field != &p.password && field->find('\n') != std::string::npos) {
      rule_broken("a line end in a value", *field);
    }
  }
  if (p.password.size() > 20) rule_broken("a password longer than 20", p.password);
  for (const char c : p.user) {
    if (c >= 'a' && c <= 'z') rule_broken("a user not in upper case", p.user);
  }
}

// The length rules of a profile that counts as valid.
bool meets_minimums(const SystemProfile& p, bool with_product) {
  return !p.user.empty() && !p.password.empty() && p.extcompany.size() >= 2 &&
         (!with_product || p.extproduct.size() >= 2) && p.destination.size() >= 3 &&
         p.client.size() >= 3 && p.user.size() >= 2 && p.password.size() >= 2 &&
         p.language.size() >= 1 && p.mode.size() >= 3 && p.hostname.size() >= 2 &&
         p.sysnr.size() >= 2 && p.gwhost.size() >= 2 && p.gwservice.size() >= 2;
}

// True when every line, its LF included, fits in one piece of a single-system
// run (99 bytes): then both kinds of run read the same lines. A longer line
// is read in pieces of 99 or of 199 bytes, which may differ on purpose.
bool lines_fit_one_piece(std::string_view content) {
  constexpr std::size_t kPiece = 99;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t lf = content.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
    if (end - start > kPiece) return false;
    start = end;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputFile file = open_content(data, size);
  bool failed = false;
  const int multi_end =
      run_to_end([&] { failed = read_system_profile(&file, kName, ProfileRun::kMultiSystem); });
  close_input(&file);
  if (multi_end != kReturned) rule_broken("a multi-system run ended in the profile reader");
  check_fields(system_profile);
  const bool multi_valid = meets_minimums(system_profile, false);
  if (!failed && !multi_valid) rule_broken("an invalid profile passed in a multi-system run");
  const SystemProfile multi_profile = system_profile;

  const bool same_lines = lines_fit_one_piece(as_text(data, size));
  file = open_content(data, size);
  const int single_end =
      run_to_end([&] { read_system_profile(&file, kName, ProfileRun::kSingleSystem); });
  close_input(&file);
  if (single_end == kReturned) {
    check_fields(system_profile);
    if (!meets_minimums(system_profile, true)) rule_broken("an invalid profile passed");
    if (failed && same_lines) rule_broken("a profile valid in one kind of run only");
  } else if (single_end != 2) {
    rule_broken("a profile fault ended with a status other than 2");
  } else if (!failed && same_lines && multi_profile.extproduct.size() >= 2) {
    rule_broken("a profile faulty in one kind of run only");
  }
  return 0;
}
