#include "output/document.h"

#include <charconv>
#include <utility>

#include "output/channel.h"
#include "output/json_text.h"

namespace velotrix {

namespace {

constexpr unsigned kBrackettChannelLimit = 10;

}  // namespace

namespace {

// The error document around a text already made safe for XML.
std::string error_document_of(const std::string& safe_text) {
  std::string document = "<Prtg>";
  document += "\n<Error>1</Error>";
  document += "\n<Text>";
  document += safe_text;
  document += "</Text>";
  document += "\n</Prtg>\n";
  return document;
}

}  // namespace

std::string error_document(std::string_view message) {
  return error_document_of(xml_text(message));
}

std::string error_document(const Status& failed) {
  if (const std::string* utf8 = failed.utf8_message())
    return error_document_of(xml_utf8_text(*utf8));
  return error_document(failed.message());
}

std::string error_document(Dialect dialect, std::string_view message) {
  if (dialect != Dialect::kScriptV2) return error_document(message);
  return script_v2_document(ScriptV2Status::kError, characters_of_windows_1252(message), {});
}

std::string error_document(Dialect dialect, const Status& failed) {
  if (dialect != Dialect::kScriptV2) return error_document(failed);
  if (const std::string* utf8 = failed.utf8_message()) {
    return script_v2_document(ScriptV2Status::kError, characters_of_utf8(*utf8), {});
  }
  return error_document(dialect, failed.message());
}

ExitStatus error_exit_status(Dialect dialect) {
  return dialect == Dialect::kScriptV2 ? ExitStatus::kResult : ExitStatus::kError;
}

void Document::header() {
  message_.clear();
  channels_.clear();
  if (is_xml_dialect(form_.dialect)) {
    text_ = "\n<Prtg>\n";
  } else {
    text_.clear();
  }
}

void Document::text_open() {
  if (form_.dialect == Dialect::kScriptV2) return;
  text_ += is_xml_dialect(form_.dialect) ? "\n<Text>" : "\n# ";
}

void Document::text_close() {
  if (form_.dialect == Dialect::kBrackett || form_.dialect == Dialect::kScriptV2) return;
  if (form_.dialect == Dialect::kVestral) {
    // With a channel selection only the selected value (and the footer) is printed.
    if (form_.selected_channel) text_.clear();
    return;
  }
  text_ += "</Text>\n";
}

void Document::footer() {
  if (form_.dialect != Dialect::kScriptV2) {
    text_ += is_xml_dialect(form_.dialect) ? "\n</Prtg>\n" : "\n";
    return;
  }
  std::vector<ScriptV2Channel> channels = channels_;
  if (form_.channel_ids == ChannelIds::kByName) assign_name_ids(&channels);
  text_ = script_v2_document(status_, characters_of_windows_1252(message_), channels);
}

void Document::append_text(std::string_view text) {
  if (form_.dialect == Dialect::kScriptV2) {
    message_ += text;
  } else if (is_xml_dialect(form_.dialect)) {
    text_ += xml_text(text);
  } else {
    text_ += text;
  }
}

void Document::append_fixed(std::string_view text) {
  if (form_.dialect == Dialect::kScriptV2) {
    message_ += text;
  } else {
    text_ += text;
  }
}

void Document::write_channel(std::string_view key, std::string_view name, std::string_view value,
                             std::string_view unit) {
  ++channel_count_;
  switch (form_.dialect) {
    case Dialect::kBrackett:
      if (channel_count_ <= kBrackettChannelLimit) {
        text_ += brackett_channel_record(key, name, value, unit);
      }
      return;
    case Dialect::kVestral:
      if (!form_.selected_channel) {
        text_ += vestral_channel_record(name, value, unit);
      } else if (*form_.selected_channel >= 0 &&
                 static_cast<unsigned>(*form_.selected_channel) == channel_count_) {
        text_ += value;
      }
      return;
    case Dialect::kScriptV2:
      channels_.push_back(script_v2_channel(name, value, unit));
      return;
    case Dialect::kExexml:
    case Dialect::kQuillon:
    case Dialect::kPlinset:
      text_ += xml_channel_record(name, value, unit);
      return;
  }
}

ScriptV2Channel Document::script_v2_channel(std::string_view name, std::string_view value,
                                            std::string_view unit) const {
  ScriptV2Channel channel;
  channel.name = characters_of_windows_1252(name);
  channel.percent = unit == "PerCent";
  // The values are the sensor's own decimal counts; anything else counts as 0.
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), channel.value);
  if (error != std::errc() || end != value.data() + value.size()) channel.value = 0;
  if (form_.channel_ids == ChannelIds::kByClass) {
    channel.id = (channel.percent ? kScriptV2PercentIds : kScriptV2CountIds) + channel_count_ - 1;
  }
  return channel;
}

std::string Document::take() {
  return std::exchange(text_, std::string());
}

}  // namespace velotrix
