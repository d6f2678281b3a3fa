#include "config/global_profile.h"

#include "platform/file.h"
#include "platform/text.h"

namespace velotrix {

namespace {

constexpr std::size_t kGroupWidth = 10;
constexpr std::string_view kListingKey = "# GSNG: ";
constexpr std::string_view kSensorKey = "# GSNX: ";
constexpr std::size_t kKeyWidth = kListingKey.size() + kGroupWidth;
constexpr std::size_t kListingColumn = 20;  // column 21, counted from 0
constexpr std::size_t kSensorColumn = 19;   // column 20, counted from 0

constexpr std::string_view kListingMark = "# Gsng: ";
constexpr std::string_view kSensorTag = "Sensor=\"SAP Velotrix\"";
constexpr std::string_view kSensorCut = ",Sensor=";
constexpr std::string_view kItemKeyword = "Item=";

struct LabelKeyword {
  std::string_view keyword;
  ItemLabel label;
};
// Searched in this order; a later find overrides an earlier one.
constexpr LabelKeyword kLabelKeywords[] = {{",Profile", ItemLabel::kProfile},
                                           {",Alias", ItemLabel::kAlias},
                                           {",Host", ItemLabel::kHost},
                                           {",Sid", ItemLabel::kDestination}};

std::string from_column(std::string_view line, std::size_t column) {
  return column < line.size() ? std::string(line.substr(column)) : std::string();
}

// The first word of the parameters in upper case, filled with blanks to ten
// characters; only those ten take part in the comparison.
std::string group_key_name(std::string_view upper) {
  std::string name(upper.substr(0, upper.find(' ')));
  if (name.size() < kGroupWidth) name.append(kGroupWidth - name.size(), ' ');
  return name.substr(0, kGroupWidth);
}

// The item after the first "Item=" (in this case only).
std::string item_of_sensor_text(std::string_view text) {
  const std::size_t at = text.find(kItemKeyword);
  if (at == std::string_view::npos) return {};
  return item_at(text, at + kItemKeyword.size());
}

Status read_listing_profile(const SensorLocation& location, ServerGroup* group) {
  InputFile file;
  if (!open_input(location.profile_path, &file)) {
    return Status::Error(ErrorCode::kListingProfileMissing, {location.profile_name});
  }
  std::string line;
  while (read_line(&file, kLongLinePiece, &line)) {
    if (line.starts_with(kListingMark)) group->server_listing += from_column(line, kListingColumn);
  }
  return Status::Ok();
}

// One sensor line of the group: its text, the group's parameter text and
// the label. Fails when the line allocates the group elsewhere.
Status take_sensor_line(std::string_view line, std::string* item_text, ServerGroup* group) {
  *item_text = from_column(line, kSensorColumn);
  if (item_text->find(kSensorTag) == std::string::npos) {
    return Status::Error(ErrorCode::kInvalidSensorAllocation);
  }
  group->sensor_text = colons_to_blanks(item_text->substr(0, item_text->find(kSensorCut)));
  for (const LabelKeyword& label : kLabelKeywords) {
    if (line.find(label.keyword) != std::string_view::npos) group->label = label.label;
  }
  return Status::Ok();
}

Status read_group_profile(const SensorLocation& location, std::string_view command_upper,
                          std::string_view second_argument, ServerGroup* group) {
  const std::string name = group_key_name(command_upper);
  const std::string listing_key = std::string(kListingKey) + name;
  const std::string sensor_key = std::string(kSensorKey) + name;

  InputFile file;
  if (!open_input(location.profile_path, &file)) {
    return Status::Error(ErrorCode::kGlobalProfileMissing, {location.profile_name});
  }
  bool group_found = false;
  std::string item_text;
  std::string line;
  while (read_line(&file, kLongLinePiece, &line)) {
    const std::string head = upper_ascii(line.substr(0, kKeyWidth));
    if (head == listing_key) {
      group->server_listing += from_column(line, kListingColumn);
    } else if (head == sensor_key) {
      if (Status taken = take_sensor_line(line, &item_text, group); !taken.ok()) return taken;
      group_found = true;
    }
  }
  group->item = item_of_sensor_text(item_text);
  if (!group_found) {
    return Status::Error(ErrorCode::kGlobalSensorNotFound, {second_argument});
  }
  return Status::Ok();
}

}  // namespace

Status read_global_profile(const SensorLocation& location, const Parameters& command,
                           std::string_view second_argument, ServerGroup* group) {
  *group = ServerGroup{};
  Status read = Status::Ok();
  if (location.profile_name == kListingProfile) {
    group->item = command.item.value_or("");
    read = read_listing_profile(location, group);
  } else {
    read = read_group_profile(location, command.upper, second_argument, group);
  }
  if (!read.ok()) return read;
  if (group->server_listing.empty()) {
    return Status::Error(ErrorCode::kServerListingMissing);
  }
  if (group->item.empty()) return Status::Error(ErrorCode::kItemMissing);
  return Status::Ok();
}

}  // namespace velotrix
