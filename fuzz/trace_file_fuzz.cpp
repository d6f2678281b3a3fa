// Fuzz target: the trace file reader on any content of "Dev_Rfc.Trc". The
// verdict it gives is one of its three forms, the reason no longer than a
// line's piece, and the error document made of it stays a well-formed
// UTF-8 document whatever bytes the trace holds.
#include "diag/trace_report.h"
#include "fuzz/fuzz_support.h"
#include "output/document.h"
#include "platform/file.h"

using namespace velotrix;

namespace {

constexpr std::string_view kFailure = "Error 1014: RFC-Failure raised !";
constexpr std::size_t kLongestReason = kShortLinePiece - 12;  // less the columns before the reason

// The length of the UTF-8 sequence at the start of `text` when it is one
// an XML text may hold (no overlong form, no surrogate, no C1 control, no
// U+FFFE or U+FFFF, nothing beyond U+10FFFF), else 0.
std::size_t xml_utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF) return 0;
  if (code <= 0x9F || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) {
    return 0;
  }
  return length;
}

void check_document(std::string_view document) {
  constexpr std::string_view head = "<Prtg>\n<Error>1</Error>\n<Text>";
  constexpr std::string_view tail = "</Text>\n</Prtg>\n";
  if (!document.starts_with(head) || !document.ends_with(tail) ||
      document.size() < head.size() + tail.size()) {
    rule_broken("an error document out of shape", document);
  }
  const std::string_view text =
      document.substr(head.size(), document.size() - head.size() - tail.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (text[i] == '<' || text[i] == '>') rule_broken("a bracket in the text", text);
    if ((byte < 0x20 && text[i] != '\t') || byte == 0x7F) rule_broken("a control byte", text);
    if (text[i] == '&') {
      const std::string_view at = text.substr(i);
      if (!at.starts_with("&amp;") && !at.starts_with("&lt;") && !at.starts_with("&gt;")) {
        rule_broken("a bare ampersand in the text", text);
      }
    }
    const std::size_t length = xml_utf8_length(text.substr(i));
    if (length == 0) rule_broken("a byte that is no UTF-8 character of an XML text", text);
    i += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_scratch_file("Dev_Rfc.Trc", as_text(data, size));
  static std::string verdict;
  run_in_scratch_dir([] { verdict = trace_verdict(); });
  if (verdict != " - Look for Trace-File" && verdict != " - Please Check Trace-File !") {
    if (!verdict.starts_with(" - ") || verdict.size() == 3) rule_broken("a verdict out of shape");
    if (verdict.size() - 3 > kLongestReason) rule_broken("a reason beyond its line", verdict);
    if (verdict.find('\n') != std::string::npos) rule_broken("a line end in the reason");
    if (verdict.find('\0') != std::string::npos) rule_broken("a NUL byte in the reason");
  }
  check_document(error_document(std::string(kFailure) + verdict));
  return 0;
}
