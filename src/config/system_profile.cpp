#include "config/system_profile.h"

#include "config/scramble.h"
#include "run/command_line.h"

SystemProfile system_profile;

namespace {

constexpr std::size_t kSinglePiece = 99;
constexpr std::size_t kMultiPiece = 199;
constexpr std::size_t kLabelWidth = 12;
constexpr std::size_t kValueColumn = 13;  // column 14, counted from 0
constexpr std::size_t kValueWidth = 60;   // columns 14 to 73

enum class Field {
  kExtcompany,
  kExtproduct,
  kDestination,
  kClient,
  kUser,
  kPassword,
  kLanguage,
  kMode,
  kHostname,
  kSysnr,
  kGwhost,
  kGwservice,
};

struct Label {
  std::string_view text;
  Field field;
};

constexpr Label kLabels[] = {
    {"Extcompany.:", Field::kExtcompany},  {"Extproduct.:", Field::kExtproduct},
    {"Destination:", Field::kDestination}, {"Client.....:", Field::kClient},
    {"User.......:", Field::kUser},        {"Password...:", Field::kPassword},
    {"Language...:", Field::kLanguage},    {"Mode.......:", Field::kMode},
    {"Hostname...:", Field::kHostname},    {"Sysnr......:", Field::kSysnr},
    {"Gwhost.....:", Field::kGwhost},      {"Gwservice..:", Field::kGwservice},
};

std::string* field_of(SystemProfile* profile, Field field) {
  switch (field) {
    case Field::kExtcompany:
      return &profile->extcompany;
    case Field::kExtproduct:
      return &profile->extproduct;
    case Field::kDestination:
      return &profile->destination;
    case Field::kClient:
      return &profile->client;
    case Field::kUser:
      return &profile->user;
    case Field::kPassword:
      return &profile->password;
    case Field::kLanguage:
      return &profile->language;
    case Field::kMode:
      return &profile->mode;
    case Field::kHostname:
      return &profile->hostname;
    case Field::kSysnr:
      return &profile->sysnr;
    case Field::kGwhost:
      return &profile->gwhost;
    case Field::kGwservice:
      return &profile->gwservice;
  }
  return nullptr;
}

const Label* label_of(std::string_view line) {
  const std::string_view label = line.substr(0, kLabelWidth);
  for (const Label& known : kLabels) {
    if (label == known.text) return &known;
  }
  return nullptr;
}

struct MinimumLength {
  Field field;
  std::size_t length;
};

// The length tests after reading, in their order.
constexpr MinimumLength kMinimumLengths[] = {
    {Field::kExtcompany, 2}, {Field::kExtproduct, 2}, {Field::kDestination, 3},
    {Field::kClient, 3},     {Field::kUser, 2},       {Field::kPassword, 2},
    {Field::kLanguage, 1},   {Field::kMode, 3},       {Field::kHostname, 2},
    {Field::kSysnr, 2},      {Field::kGwhost, 2},     {Field::kGwservice, 2},
};

std::string profile_message(std::string_view before, std::string_view name,
                            std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  return message;
}

// The first failed test of the complete profile, or the empty text.
std::string validation_fault(SystemProfile* profile, std::string_view name, ProfileRun run) {
  if (profile->user.empty()) {
    return profile_message("Error 1006: Username in Profile ", name, " is missing...");
  }
  if (profile->password.empty()) {
    return profile_message("Error 1007: Password in Profile ", name, " is missing...");
  }
  for (const MinimumLength& minimum : kMinimumLengths) {
    // A listed system of a multi-system run is not held to a product name.
    if (run == ProfileRun::kMultiSystem && minimum.field == Field::kExtproduct) continue;
    if (field_of(profile, minimum.field)->size() < minimum.length) {
      return profile_message("Error 1003: Invalid Parameter(s) at ", name, " found...");
    }
  }
  return {};
}

// The password line's value: unscrambled into the profile, or the fault's
// message (the empty text on success).
std::string take_password(std::string_view value, std::string_view name) {
  system_profile.password.clear();
  if (value.empty()) return {};
  std::string password;
  switch (unscramble_password(value, &password)) {
    case Unscrambled::kOk:
      system_profile.password = password;
      return {};
    case Unscrambled::kInvalid:
      return profile_message("Error 1004: Invalid Password in Profile ", name, " found...");
    case Unscrambled::kWrong:
      return profile_message("Error 1005: Wrong Password in Profile ", name, " found...");
  }
  return {};
}

}  // namespace

bool read_system_profile(InputFile* file, std::string_view name, ProfileRun run) {
  system_profile = SystemProfile{};
  bool failed = false;
  const std::size_t piece = run == ProfileRun::kSingleSystem ? kSinglePiece : kMultiPiece;
  std::string line;
  while (read_line(file, piece, &line)) {
    const Label* label = label_of(line);
    if (label == nullptr) continue;
    const std::string value =
        line.size() > kValueColumn ? line.substr(kValueColumn, kValueWidth) : std::string();
    if (label->field == Field::kPassword) {
      const std::string fault = take_password(value, name);
      if (fault.empty()) continue;
      if (run == ProfileRun::kSingleSystem) exit_with_error(fault);
      failed = true;
    } else if (label->field == Field::kUser) {
      system_profile.user = upper_ascii(value);
    } else {
      *field_of(&system_profile, label->field) = value;
    }
  }
  const std::string fault = validation_fault(&system_profile, name, run);
  if (fault.empty()) return failed;
  if (run == ProfileRun::kSingleSystem) exit_with_error(fault);
  return true;
}
