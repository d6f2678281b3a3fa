// Fuzz target: the trace block the sensor writes for a failure of a library
// that writes none of its own, and the trace verdict of a failed step's
// document, with any bytes as the failure's reason and as the destination.
// The block keeps its shape (its header the one line that reads as one, the
// destination's line second, every line ended); the verdict is one of its
// three forms, one line no longer than a trace line holds after its label,
// and the error document made of it stays a well-formed UTF-8 document.
#include <string>
#include <string_view>
#include <vector>

#include "diag/failure_trace.h"
#include "fuzz/fuzz_support.h"
#include "output/document.h"
#include "rfc/failure_report.h"

using namespace velotrix;

namespace {

constexpr std::string_view kFailure = "Error 1014: RFC-Failure raised !";
constexpr std::string_view kHeader = "**** ERROR ";
constexpr std::string_view kDestinationLine = "DESTINATION ";
constexpr std::string_view kTimestamp = "2026-12-18 15:04:05";
constexpr std::size_t kLongestReason = 87;  // a trace line's piece, less the label

// The lines of a block, each without its LF; false when the block does not
// end with one.
bool split_lines(std::string_view block, std::vector<std::string_view>* lines) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos) return false;
    lines->push_back(block.substr(0, end));
    block.remove_prefix(end + 1);
  }
  return true;
}

void check_block(std::string_view operation, std::string_view destination,
                 std::string_view reason) {
  const std::string block = failure_trace_block(operation, kTimestamp, destination, reason);
  std::vector<std::string_view> lines;
  if (!split_lines(block, &lines)) rule_broken("a line of the block without its end", block);
  if (lines.size() < 3) rule_broken("a block without its reason", block);
  const std::string header = std::string(kHeader) + std::string(operation) + " ";
  if (!lines[0].starts_with(header)) rule_broken("a block that starts with no header", block);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with(kHeader)) rule_broken("a second header in the block", block);
  }
  if (!lines[1].starts_with(kDestinationLine)) rule_broken("no destination line second", block);
  for (const char c : lines[1]) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) rule_broken("a control byte in the destination", block);
  }
}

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

void check_verdict(std::string_view reason, bool traced) {
  RfcFailure failure;
  failure.kind = FailureKind::kRejected;
  failure.step = FailedStep::kReceive;
  failure.reason = reason;
  failure.traced = traced;
  const std::string verdict = trace_verdict(failure, verdict_width(Dialect::kExexml));
  if (verdict != " - Look for Trace-File" && verdict != " - Please Check Trace-File !") {
    if (!verdict.starts_with(" - ") || verdict.size() == 3) rule_broken("a verdict out of shape");
    if (verdict.size() - 3 > kLongestReason) rule_broken("a reason beyond its line", verdict);
    if (verdict.find('\0') != std::string::npos) rule_broken("a NUL byte in the reason");
  }
  if (verdict.find_first_of("\r\n") != std::string::npos) {
    rule_broken("a line end in the verdict", verdict);
  }
  check_document(error_document(std::string(kFailure) + verdict));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prepare_fuzz_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = as_text(data, size);
  // The input is the reason, and the destination too: each is written on
  // its own terms, so one input tries both.
  check_block("RfcCall", input, input);
  check_block("RfcOpenEx", "PRD", input);
  check_block("ItDelete VERSIONS", input, "");
  check_verdict(input, false);
  check_verdict(input, true);
  return 0;
}
