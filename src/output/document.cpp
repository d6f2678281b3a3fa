#include "output/document.h"

#include <utility>

#include "output/channel.h"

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

void Document::header() {
  if (is_xml_dialect(form_.dialect)) {
    text_ = "\n<Prtg>\n";
  } else {
    text_.clear();
  }
}

void Document::text_open() {
  text_ += is_xml_dialect(form_.dialect) ? "\n<Text>" : "\n# ";
}

void Document::text_close() {
  if (form_.dialect == Dialect::kBrackett) return;
  if (form_.dialect == Dialect::kVestral) {
    // With a channel selection only the selected value (and the footer) is printed.
    if (form_.selected_channel) text_.clear();
    return;
  }
  text_ += "</Text>\n";
}

void Document::footer() {
  text_ += is_xml_dialect(form_.dialect) ? "\n</Prtg>\n" : "\n";
}

void Document::append_text(std::string_view text) {
  if (is_xml_dialect(form_.dialect)) {
    text_ += xml_text(text);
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
    case Dialect::kExexml:
    case Dialect::kQuillon:
    case Dialect::kPlinset:
      text_ += xml_channel_record(name, value, unit);
      return;
  }
}

std::string Document::take() {
  return std::exchange(text_, std::string());
}

}  // namespace velotrix
