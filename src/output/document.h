// The document under construction: the frame of each dialect, its text
// line, its channels, and the error document the monitor reads on failure.
#ifndef VELOTRIX_OUTPUT_DOCUMENT_H_
#define VELOTRIX_OUTPUT_DOCUMENT_H_

#include <optional>
#include <string>
#include <string_view>

#include "output/dialect.h"
#include "output/xml_text.h"
#include "platform/status.h"

namespace velotrix {

// How a run's documents are written: the dialect, and the channel number
// after "CH=" when the parameters hold that keyword (a negative number
// selects no channel).
struct DocumentForm {
  Dialect dialect = Dialect::kExexml;
  std::optional<int> selected_channel;
};

class Document {
 public:
  explicit Document(const DocumentForm& form) : form_(form) {}

  void header();      // replaces the text with the dialect's header
  void text_open();   // the opening of the text element
  void text_close();  // its closing (Vestral with "CH=": empties the text)
  void footer();      // the dialect's footer

  // A variable text: through xml_text in the XML dialects, unchanged in the others.
  void append_text(std::string_view text);
  // A text of the sensor's own, as it stands.
  void append_fixed(std::string_view text) { text_ += text; }

  // Appends one channel's record in the dialect's form, or nothing: Brackett
  // stops after ten channels, Vestral with "CH=" writes only the value of
  // the selected channel. `key` may be empty; the name then serves as key.
  void write_channel(std::string_view key, std::string_view name, std::string_view value,
                     std::string_view unit);

  const std::string& text() const { return text_; }
  // The text so far; the document keeps its channel count and starts empty.
  std::string take();

  unsigned channel_count() const { return channel_count_; }

 private:
  DocumentForm form_;
  std::string text_;
  unsigned channel_count_ = 0;  // channels written so far, dropped ones included
};

// The error document for `message`: always the monitor's XML form.
std::string error_document(std::string_view message);

// The error document of a failure: its UTF-8 text where it has one (a
// Windows path named whole), else its message.
std::string error_document(const Status& failed);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_DOCUMENT_H_
