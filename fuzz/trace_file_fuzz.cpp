// Fuzz target: the trace file reader on any content of "Dev_Rfc.Trc". The
// verdict it gives is one of its three forms, the reason no longer than a
// line's piece, and the error document made of it stays a well-formed
// document whatever bytes the trace holds.
#include "diag/trace_report.h"
#include "fuzz/fuzz_support.h"
#include "output/document.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kFailure = "Error 1014: RFC-Failure raised !";
constexpr std::size_t kLongestReason = kShortLinePiece - 12;  // less the columns before the reason

void check_document(std::string_view document) {
  constexpr std::string_view head = "<Prtg>\n<Error>1</Error>\n<Text>";
  constexpr std::string_view tail = "</Text>\n</Prtg>\n";
  if (!document.starts_with(head) || !document.ends_with(tail) ||
      document.size() < head.size() + tail.size()) {
    rule_broken("an error document out of shape", document);
  }
  const std::string_view text =
      document.substr(head.size(), document.size() - head.size() - tail.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (text[i] == '<' || text[i] == '>') rule_broken("a bracket in the text", text);
    if ((byte < 0x20 && text[i] != '\t') || byte == 0x7F) rule_broken("a control byte", text);
    if (text[i] == '&') {
      const std::string_view at = text.substr(i);
      if (!at.starts_with("&amp;") && !at.starts_with("&lt;") && !at.starts_with("&gt;")) {
        rule_broken("a bare ampersand in the text", text);
      }
    }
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
