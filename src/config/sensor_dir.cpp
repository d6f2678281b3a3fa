#include "config/sensor_dir.h"

#include <algorithm>
#include <array>

#include "config/key_file.h"
#include "config/scramble.h"
#include "output/document.h"
#include "run/command_line.h"

std::string profile_name;
std::string argument_dir;
std::string sensor_dir;
std::string profile_path;
bool global_mode = false;
InputFile profile_file;

namespace {

constexpr std::string_view kDefaultExtension = ".P00";
constexpr std::string_view kGlobalSelector = "GLOBAL.P00";
constexpr std::string_view kGlobalProfile = "SAP Cartulan.Gbl";
constexpr std::string_view kListingProfile = "Cartulan.Prf";

constexpr std::string_view kPathFile = "C:\\PRTG_Path.Txt";
constexpr std::size_t kPathLinePiece = 99;
constexpr std::string_view kMonitorSubPath = "PRTG Network Monitor\\Custom Sensors\\ExeXml\\";
constexpr std::string_view kSensorsSubPath = "Custom Sensors\\ExeXml\\";
constexpr std::array<std::string_view, 3> kStandardDirs = {
    "\\Programme\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
    "\\Program Files (x86)\\PRTG Network Monitor\\Custom Sensors\\ExeXml\\",
};

std::string joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += name;
  return path;
}

// A line of the path file that names a directory: "\PRTG", "\\server\share"
// or "D:\PRTG".
bool names_directory(std::string_view line) {
  return (line.size() > 0 && line[0] == '\\') || (line.size() > 2 && line[2] == '\\') ||
         (line.size() > 1 && line[1] == ':');
}

// The base directory named by the path file's last directory line, ending
// in a backslash; a single backslash when no line names one.
std::string path_file_base(InputFile* file) {
  std::string base;
  std::string line;
  while (read_line(file, kPathLinePiece, &line)) {
    if (names_directory(line)) base = line;
  }
  if (base.empty() || base.back() != '\\') base += '\\';
  return base;
}

[[noreturn]] void profile_missing(std::string_view named) {
  exit_with_error("Error 1002: Profile " + std::string(named) + " is missing...");
}

bool open_profile_in(std::string_view dir) {
  sensor_dir = std::string(dir);
  profile_path = joined(sensor_dir, profile_name);
  return open_input(profile_path, &profile_file);
}

// The monitor's sensor directory: ends with "ExeXml" and its final
// backslash, in any case.
bool is_exexml_dir(std::string_view dir) {
  if (dir.size() < 7) return false;
  return upper_ascii(dir.substr(dir.size() - 7, 6)) == "EXEXML";
}

void load_password_key() {
  switch (read_key_file(joined(sensor_dir, kKeyFileName), &password_key)) {
    case KeyFile::kAbsent:
      password_key = kDefaultPasswordKey;
      return;
    case KeyFile::kLoaded:
      return;
    case KeyFile::kUnreadable:
    case KeyFile::kInvalid:
      exit_with_error("Error 1009: Invalid Key-File " + std::string(kKeyFileName) + " found...");
  }
}

// Dialects other than EXEXML read the profile where the argument names it.
void open_profile_as_named() {
  if (!open_profile_in(argument_dir)) profile_missing(profile_path);
}

}  // namespace

void resolve_profile_name(std::string_view argument, bool item_present) {
  global_mode = false;
  argument_dir.clear();
  if (item_present) {
    profile_name = std::string(kListingProfile);
    global_mode = true;
    return;
  }
  std::string name(argument);
  if (name.size() < 4 || name[name.size() - 4] != '.') name += kDefaultExtension;

  const std::size_t last_backslash = name.rfind('\\');
  if (last_backslash != std::string::npos && last_backslash > 0) {
    argument_dir = name.substr(0, last_backslash + 1);
    profile_name = name.substr(last_backslash + 1);
  } else {
    profile_name = name;
  }
  if (upper_ascii(profile_name) == kGlobalSelector) {
    profile_name = std::string(kGlobalProfile);
    global_mode = true;
  }
}

void find_sensor_dir() {
  InputFile path_file;
  if (open_input(kPathFile, &path_file)) {
    std::string base = path_file_base(&path_file);
    close_input(&path_file);
    if (file_exists(joined(joined(base, kMonitorSubPath), profile_name))) base += kMonitorSubPath;
    if (file_exists(joined(joined(base, kSensorsSubPath), profile_name))) base += kSensorsSubPath;
    // With a path file the standard directories are never tried.
    if (!open_profile_in(base)) profile_missing(profile_name);
  } else if (!open_profile_in("") && !std::ranges::any_of(kStandardDirs, open_profile_in)) {
    // Neither the working directory nor a standard directory holds it.
    profile_missing(profile_name);
  }
  if (!is_exexml_dir(sensor_dir)) {
    close_input(&profile_file);
    exit_with_error("Sorry, invalid Path-Usage...");
  }
}

void locate_profile() {
  if (output_dialect == "EXEXML") {
    find_sensor_dir();
  } else {
    open_profile_as_named();
  }
  load_password_key();
}
