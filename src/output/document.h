// The document under construction: the frame of each dialect, its text
// line, its channels, and the error document the monitor reads on failure.
#ifndef VELOTRIX_OUTPUT_DOCUMENT_H_
#define VELOTRIX_OUTPUT_DOCUMENT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/dialect.h"
#include "output/script_v2.h"
#include "output/xml_text.h"
#include "platform/exit_status.h"
#include "platform/status.h"

namespace velotrix {

// How ScriptV2 numbers the channels: the n-th channel of a single-system
// document by its class (10 + n - 1, 20 + n - 1 in percent), a multi-system
// run's channels by their names.
enum class ChannelIds { kByClass, kByName };

// How a run's documents are written: the dialect, the channel number after
// "CH=" when the parameters hold that keyword (a negative number selects no
// channel), and the channel ids of ScriptV2.
struct DocumentForm {
  Dialect dialect = Dialect::kExexml;
  std::optional<int> selected_channel;
  ChannelIds channel_ids = ChannelIds::kByClass;
};

class Document {
 public:
  explicit Document(const DocumentForm& form) : form_(form) {}

  void header();      // replaces the text with the dialect's header
  void text_open();   // the opening of the text element
  void text_close();  // its closing (Vestral with "CH=": empties the text)
  void footer();      // the dialect's footer (ScriptV2: the whole document)

  // A variable text: through xml_text in the XML dialects, unchanged in the
  // line dialects; ScriptV2 takes it into the message.
  void append_text(std::string_view text);
  // A text of the sensor's own, as it stands (ScriptV2: into the message).
  void append_fixed(std::string_view text);

  // The status of a ScriptV2 document (ok unless set).
  void set_status(ScriptV2Status status) { status_ = status; }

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
  ScriptV2Channel script_v2_channel(std::string_view name, std::string_view value,
                                    std::string_view unit) const;

  DocumentForm form_;
  std::string text_;
  unsigned channel_count_ = 0;  // channels written so far, dropped ones included
  // ScriptV2 collects the document and writes it with the footer.
  std::string message_;  // Windows-1252
  std::vector<ScriptV2Channel> channels_;
  ScriptV2Status status_ = ScriptV2Status::kOk;
};

// The error document for `message`: the monitor's XML form.
std::string error_document(std::string_view message);

// The error document of a failure: its UTF-8 text where it has one (a
// Windows path named whole), else its message.
std::string error_document(const Status& failed);

// The same in a run's dialect: the XML error document, or in ScriptV2 the
// document of status "error" with that text as its message.
std::string error_document(Dialect dialect, std::string_view message);
std::string error_document(Dialect dialect, const Status& failed);

// The exit status that goes with an error document: 2, but 0 in ScriptV2,
// whose monitor discards what a program that ends otherwise wrote.
ExitStatus error_exit_status(Dialect dialect);

}  // namespace velotrix

#endif  // VELOTRIX_OUTPUT_DOCUMENT_H_
