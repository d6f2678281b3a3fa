// Fuzz target: the system profile reader on any file content, in both kinds
// of run. A profile without a fault is valid by the rules of its kind of
// run, and a fault carries an error message. Whatever it returns holds only values
// the profile's rules allow, and a profile whose lines fit one piece is
// valid in both kinds of run or in neither (but for the product name).
#include <cstdio>

#include "config/system_profile.h"
#include "fuzz/fuzz_support.h"

using namespace velotrix;

namespace {

constexpr std::string_view kName = "FUZZ.P00";
constexpr std::size_t kValueWidth = 60;

// The profile file as the reader gets it: open, positioned at its start.
InputFile open_content(const std::uint8_t* data, std::size_t size) {
  InputFile file(size == 0 ? std::fopen("/dev/null", "rb")
                           : fmemopen(const_cast<std::uint8_t*>(data), size, "rb"));
  if (!file.is_open()) rule_broken("open the content");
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
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t lf = content.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
    if (end - start > kShortLinePiece) return false;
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
  const ProfileRead multi =
      read_system_profile(&file, kName, ProfileRun::kMultiSystem, kDefaultPasswordKey);
  check_fields(multi.profile);
  const bool failed = !multi.fault.ok();
  if (failed && !multi.fault.message().starts_with("Error 100")) {
    rule_broken("a fault without its error number", multi.fault.message());
  }
  if (!failed && !meets_minimums(multi.profile, false)) {
    rule_broken("an invalid profile passed in a multi-system run");
  }

  const bool same_lines = lines_fit_one_piece(as_text(data, size));
  file = open_content(data, size);
  const ProfileRead single =
      read_system_profile(&file, kName, ProfileRun::kSingleSystem, kDefaultPasswordKey);
  check_fields(single.profile);
  if (single.fault.ok()) {
    if (!meets_minimums(single.profile, true)) rule_broken("an invalid profile passed");
    if (failed && same_lines) rule_broken("a profile valid in one kind of run only");
  } else if (!failed && same_lines && multi.profile.extproduct.size() >= 2) {
    rule_broken("a profile faulty in one kind of run only");
  }
  return 0;
}
