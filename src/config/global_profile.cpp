#include "config/global_profile.h"

#include "config/sensor_dir.h"
#include "platform/file.h"
#include "run/command_line.h"

std::string server_listing;
std::string item_ident;
char item_mode = '1';

namespace {

constexpr std::string_view kListingProfile = "Cartulan.Prf";
constexpr std::size_t kLinePiece = 199;
constexpr std::size_t kGroupWidth = 10;
constexpr std::size_t kKeyWidth = 18;       // "# GSNG: " and the group name
constexpr std::size_t kListingColumn = 20;  // column 21, counted from 0
constexpr std::size_t kSensorColumn = 19;   // column 20, counted from 0
constexpr std::size_t kItemLength = 90;

constexpr std::string_view kListingMark = "# Gsng: ";
constexpr std::string_view kSensorTag = "Sensor=\"SAP Velotrix\"";
constexpr std::string_view kSensorCut = ",Sensor=";
constexpr std::string_view kItemKeyword = "Item=";

struct ModeKeyword {
  std::string_view keyword;
  char mode;
};
// Searched in this order; a later find overrides an earlier one.
constexpr ModeKeyword kModeKeywords[] = {
    {",Profile", '1'}, {",Alias", '2'}, {",Host", '3'}, {",Sid", '4'}};

std::string from_column(std::string_view line, std::size_t column) {
  return column < line.size() ? std::string(line.substr(column)) : std::string();
}

void colons_to_blanks(std::string* text) {
  for (char& c : *text) {
    if (c == ':') c = ' ';
  }
}

// The first word of the parameters in upper case, filled with blanks to ten
// characters; only those ten take part in the comparison.
std::string group_key_name() {
  std::string name = param_upper.substr(0, param_upper.find(' '));
  if (name.size() < kGroupWidth) name.append(kGroupWidth - name.size(), ' ');
  return name.substr(0, kGroupWidth);
}

// The item after the first "Item=": up to a blank, a comma or the end,
// at most 90 characters, each colon a blank.
std::string item_of_sensor_text(std::string_view text) {
  const std::size_t at = text.find(kItemKeyword);
  if (at == std::string_view::npos) return {};
  std::string item;
  for (std::size_t i = at + kItemKeyword.size(); i < text.size() && item.size() < kItemLength;
       ++i) {
    if (text[i] == ' ' || text[i] == ',') break;
    item.push_back(text[i]);
  }
  colons_to_blanks(&item);
  return item;
}

[[noreturn]] void profile_missing(std::string_view code) {
  exit_with_error("Error " + std::string(code) + ": ProFile " + profile_name + " is missing...");
}

void read_listing_profile() {
  InputFile file;
  if (!open_input(profile_path, &file)) profile_missing("1024");
  std::string line;
  while (read_line(&file, kLinePiece, &line)) {
    if (line.starts_with(kListingMark)) server_listing += from_column(line, kListingColumn);
  }
  close_input(&file);
  // item_ident is the item of the command line.
}

// One sensor line of the group: the item text, the new parameter text and
// the item mode. Ends the run when the line allocates the group elsewhere.
void take_sensor_line(std::string_view line, InputFile* file, std::string* item_text) {
  *item_text = from_column(line, kSensorColumn);
  if (item_text->find(kSensorTag) == std::string::npos) {
    close_input(file);
    exit_with_error("Error 1029: Invalid Sensor-Allocation...");
  }
  param_text = item_text->substr(0, item_text->find(kSensorCut));
  colons_to_blanks(&param_text);
  for (const ModeKeyword& mode : kModeKeywords) {
    if (line.find(mode.keyword) != std::string_view::npos) item_mode = mode.mode;
  }
}

void read_group_profile(std::string_view second_argument) {
  const std::string group = group_key_name();
  const std::string listing_key = "# GSNG: " + group;
  const std::string sensor_key = "# GSNX: " + group;

  InputFile file;
  if (!open_input(profile_path, &file)) profile_missing("10x1");
  bool group_found = false;
  std::string item_text;
  std::string line;
  while (read_line(&file, kLinePiece, &line)) {
    const std::string head = upper_ascii(line.substr(0, kKeyWidth));
    if (head == listing_key) {
      server_listing += from_column(line, kListingColumn);
    } else if (head == sensor_key) {
      take_sensor_line(line, &file, &item_text);
      group_found = true;
    }
  }
  close_input(&file);
  item_ident = item_of_sensor_text(item_text);
  if (!group_found) {
    exit_with_error("Error 1030: Global Sensor " + std::string(second_argument) + " not found...");
  }
}

}  // namespace

void read_global_profile(std::string_view second_argument) {
  // The profile found by the discovery is read afresh here.
  close_input(&profile_file);
  server_listing.clear();
  item_mode = '1';
  if (profile_name == kListingProfile) {
    read_listing_profile();
  } else {
    read_group_profile(second_argument);
  }
  if (server_listing.empty()) exit_with_error("Error 1025: Global Server Listing missing...");
  if (item_ident.empty()) exit_with_error("Error 1026: Global Item Idenification missing...");
}
