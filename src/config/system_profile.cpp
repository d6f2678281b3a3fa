#include "config/system_profile.h"

#include <utility>

#include "platform/text.h"

namespace velotrix {

namespace {

constexpr std::size_t kLabelWidth = 12;
constexpr std::size_t kValueColumn = 13;  // column 14, counted from 0
constexpr std::size_t kValueWidth = 60;   // columns 14 to 73

// The twelve labels, compared exactly, with the field each fills and the
// field's minimum length; the length tests run in this order.
struct Label {
  std::string_view text;
  std::string SystemProfile::*field;
  std::size_t minimum_length;
};

constexpr Label kLabels[] = {
    {"Extcompany.:", &SystemProfile::extcompany, 2},
    {"Extproduct.:", &SystemProfile::extproduct, 2},
    {"Destination:", &SystemProfile::destination, 3},
    {"Client.....:", &SystemProfile::client, 3},
    {"User.......:", &SystemProfile::user, 2},
    {"Password...:", &SystemProfile::password, 2},
    {"Language...:", &SystemProfile::language, 1},
    {"Mode.......:", &SystemProfile::mode, 3},
    {"Hostname...:", &SystemProfile::hostname, 2},
    {"Sysnr......:", &SystemProfile::sysnr, 2},
    {"Gwhost.....:", &SystemProfile::gwhost, 2},
    {"Gwservice..:", &SystemProfile::gwservice, 2},
};

const Label* label_of(std::string_view line) {
  const std::string_view label = line.substr(0, kLabelWidth);
  for (const Label& known : kLabels) {
    if (label == known.text) return &known;
  }
  return nullptr;
}

// The first failed test of the complete profile.
Status validation_fault(const SystemProfile* profile, std::string_view name, ProfileRun run) {
  if (profile->user.empty()) return Status::Error(ErrorCode::kUsernameMissing, {name});
  if (profile->password.empty()) return Status::Error(ErrorCode::kPasswordMissing, {name});
  for (const Label& label : kLabels) {
    // A listed system of a multi-system run is not held to a product name.
    if (run == ProfileRun::kMultiSystem && label.field == &SystemProfile::extproduct) continue;
    if ((profile->*label.field).size() < label.minimum_length) {
      return Status::Error(ErrorCode::kInvalidParameters, {name});
    }
  }
  return Status::Ok();
}

// The password line's value, unscrambled into the profile; fails when it
// does not unscramble (the profile then holds no password).
Status take_password(std::string_view value, std::string_view name, const PasswordKey& key,
                     SystemProfile* profile) {
  profile->password.clear();
  if (value.empty()) return Status::Ok();
  std::string password;
  switch (unscramble_with_key(value, key, &password)) {
    case Unscrambled::kOk:
      profile->password = password;
      return Status::Ok();
    case Unscrambled::kInvalid:
      return Status::Error(ErrorCode::kInvalidPassword, {name});
    case Unscrambled::kWrong:
      return Status::Error(ErrorCode::kWrongPassword, {name});
  }
  return Status::Ok();
}

}  // namespace

ProfileRead read_system_profile(InputFile* file, std::string_view name, ProfileRun run,
                                const PasswordKey& key) {
  ProfileRead read;
  SystemProfile& profile = read.profile;
  const std::size_t piece = run == ProfileRun::kSingleSystem ? kShortLinePiece : kLongLinePiece;
  std::string line;
  while (read_line(file, piece, &line)) {
    const Label* label = label_of(line);
    if (label == nullptr) continue;
    const std::string value =
        line.size() > kValueColumn ? line.substr(kValueColumn, kValueWidth) : std::string();
    if (label->field == &SystemProfile::password) {
      Status taken = take_password(value, name, key, &profile);
      if (read.fault.ok()) read.fault = std::move(taken);
    } else if (label->field == &SystemProfile::user) {
      profile.user = upper_ascii(value);
    } else {
      profile.*label->field = value;
    }
  }
  if (read.fault.ok()) read.fault = validation_fault(&profile, name, run);
  return read;
}

}  // namespace velotrix
