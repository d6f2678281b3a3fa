#include "config/sensor_dir.h"

#include <algorithm>
#include <array>

#include "config/key_file.h"
#include "platform/private_directory.h"
#include "platform/shared_library.h"
#include "platform/text.h"
#include "platform/working_directory.h"

namespace velotrix {

namespace {

constexpr std::string_view kDefaultExtension = ".P00";
constexpr std::string_view kGlobalSelector = "GLOBAL.P00";

constexpr std::string_view kPathFile = "C:\\PRTG_Path.Txt";
constexpr std::string_view kMonitorSubPath = "PRTG Network Monitor\\Custom Sensors\\ExeXml\\";
constexpr std::string_view kSensorsSubPath = "Custom Sensors\\ExeXml\\";
constexpr std::array<std::string_view, 3> kStandardDirs = {
    "\\Programme\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
};
constexpr std::string_view kExeXmlDir = "EXEXML";

// Windows takes "/" as it takes "\": the sensor splits and tests paths at both.
bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += name;
  return path;
}

// A line of the path file that names a directory: "\PRTG", "\\server\share"
// or "D:\PRTG".
bool names_directory(std::string_view line) {
  return (line.size() > 0 && is_separator(line[0])) || (line.size() > 2 && is_separator(line[2])) ||
         (line.size() > 1 && line[1] == ':');
}

// The base directory named by the path file's last directory line, ending
// in a backslash; a single backslash when no line names one.
std::string path_file_base(InputFile* file) {
  std::string base;
  std::string line;
  while (read_line(file, kShortLinePiece, &line)) {
    if (names_directory(line)) base = line;
  }
  if (base.empty() || !is_separator(base.back())) base += '\\';
  return base;
}

Status profile_missing(std::string_view named) {
  return Status::Error(ErrorCode::kProfileMissing, {named});
}

bool open_profile_in(std::string_view dir, SensorLocation* location) {
  location->sensor_dir = std::string(dir);
  location->profile_path = joined(dir, location->profile_name);
  return open_input(location->profile_path, &location->profile);
}

// The monitor's sensor directory: ends with "ExeXml" and a separator, in any case.
bool is_exexml_dir(std::string_view dir) {
  return dir.size() > kExeXmlDir.size() && is_separator(dir.back()) &&
         same_ignoring_case(dir.substr(dir.size() - kExeXmlDir.size() - 1, kExeXmlDir.size()),
                            kExeXmlDir);
}

// The dialect EXEXML: the monitor's sensor directory, found through the
// path file or else in the working directory or a standard directory.
Status find_sensor_dir(SensorLocation* location) {
  InputFile path_file;
  if (open_input(kPathFile, &path_file)) {
    std::string base = path_file_base(&path_file);
    path_file.close();
    const std::string& name = location->profile_name;
    if (file_exists(joined(joined(base, kMonitorSubPath), name))) base += kMonitorSubPath;
    if (file_exists(joined(joined(base, kSensorsSubPath), name))) base += kSensorsSubPath;
    // With a path file the standard directories are never tried.
    if (!open_profile_in(base, location)) return profile_missing(name);
  } else if (!open_profile_in("", location) &&
             !std::ranges::any_of(kStandardDirs, [location](std::string_view dir) {
               return open_profile_in(dir, location);
             })) {
    // Neither the working directory nor a standard directory holds it.
    return profile_missing(location->profile_name);
  }
  if (!is_exexml_dir(location->sensor_dir)) {
    location->profile.close();
    return Status::Error("Sorry, invalid Path-Usage...");
  }
  return Status::Ok();
}

// The profile's file name without any directory or drive in front of it.
std::string_view plain_name(std::string_view name) {
  const std::size_t last = name.find_last_of("\\/:");
  return last == std::string_view::npos ? name : name.substr(last + 1);
}

// Error `code` naming `directory`, in UTF-8 in the XML document; after it,
// " - " and the reason `why` gives, when it gives one.
Status directory_error(ErrorCode code, const NativePath& directory,
                       const Status& why = Status::Ok()) {
  std::string reason;
  std::string utf8_reason;
  if (!why.message().empty()) {
    reason = " - " + why.message();
    utf8_reason = " - " + (why.utf8_message() != nullptr ? *why.utf8_message() : why.message());
  }
  return Status::Error(code, {shown_path(directory), reason})
      .with_utf8_message(error_text(code, {utf8_path(directory), utf8_reason}));
}

Status load_password_key(SensorLocation* location) {
  switch (read_key_file(joined(location->sensor_dir, kKeyFileName), &location->password_key)) {
    case KeyFile::kAbsent:
      location->password_key = kDefaultPasswordKey;
      return Status::Ok();
    case KeyFile::kLoaded:
      return Status::Ok();
    case KeyFile::kUnreadable:
    case KeyFile::kInvalid:
      break;
  }
  return Status::Error(ErrorCode::kInvalidKeyFile, {kKeyFileName});
}

}  // namespace

ProfileName resolve_profile_name(std::string_view argument, bool item_given) {
  ProfileName resolved;
  if (item_given) {
    resolved.name = std::string(kListingProfile);
    resolved.global = true;
    return resolved;
  }
  std::string name(argument);
  if (name.size() < kDefaultExtension.size() ||
      name[name.size() - kDefaultExtension.size()] != '.') {
    name += kDefaultExtension;
  }

  const std::size_t last_separator = name.find_last_of("\\/");
  if (last_separator != std::string::npos && last_separator > 0) {
    resolved.argument_dir = name.substr(0, last_separator + 1);
    resolved.name = name.substr(last_separator + 1);
  } else {
    resolved.name = name;
  }
  if (upper_ascii(resolved.name) == kGlobalSelector) {
    resolved.name = std::string(kGlobalProfile);
    resolved.global = true;
  }
  return resolved;
}

Status locate_profile(const ProfileName& name, Dialect dialect, SensorLocation* location,
                      ProfilePlace place) {
  location->profile_name = name.name;
  if (place == ProfilePlace::kWorkingDirectory) {
    location->profile_name = std::string(plain_name(name.name));
    if (!open_profile_in("", location)) return profile_missing(location->profile_name);
  } else if (dialect == Dialect::kExexml) {
    if (Status found = find_sensor_dir(location); !found.ok()) return found;
  } else if (!open_profile_in(name.argument_dir, location)) {
    // Dialects other than EXEXML read the profile where the argument names it.
    return profile_missing(location->profile_path);
  }
  return load_password_key(location);
}

Status enter_program_directory(std::string* work_directory) {
  work_directory->clear();
  const NativePath directory = executable_directory();
  if (!enter_directory(directory)) {
    return directory_error(ErrorCode::kSensorDirNotEntered, directory);
  }
  if (working_directory_writable()) return Status::Ok();
  // The profiles are still read here; the run's files go to a directory of
  // its own, where the system has one.
  const Status refused = private_directory(directory, work_directory);
  if (refused.ok()) return Status::Ok();
  work_directory->clear();
  return directory_error(ErrorCode::kSensorDirNotWritable, directory, refused);
}

}  // namespace velotrix
