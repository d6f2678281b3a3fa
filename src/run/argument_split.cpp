#include "run/argument_split.h"

#include "platform/file.h"

namespace velotrix {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The number of backslashes from `at` on.
std::size_t backslashes_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] == '\\') ++end;
  return end - at;
}

// Reads the argument that starts at `*at` (not a blank) and leaves `*at`
// after it.
std::string argument_at(std::string_view text, std::size_t* at) {
  std::string argument;
  bool quoted = false;
  std::size_t i = *at;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && is_blank(c)) break;
    if (c == '\\') {
      const std::size_t count = backslashes_at(text, i);
      const bool before_quote = i + count < text.size() && text[i + count] == '"';
      argument.append(before_quote ? count / 2 : count, '\\');
      i += count;
      if (!before_quote) continue;
      if (count % 2 == 1) {
        argument += '"';  // the odd backslash makes the quote literal
        ++i;
        continue;
      }
      // An even number: the quote that follows has its usual meaning.
    } else if (c != '"') {
      argument += c;
      ++i;
      continue;
    }
    if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
      argument += '"';  // "" inside a quoted part, which goes on
      i += 2;
      continue;
    }
    quoted = !quoted;
    ++i;
  }
  *at = i;
  return argument;
}

}  // namespace

std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at == text.size()) return arguments;
    arguments.push_back(argument_at(text, &at));
  }
}

InputArguments input_arguments(std::string_view input) {
  InputArguments read;
  if (input.size() > kLongestInputParameters) {
    read.too_long = true;
    return read;
  }
  std::string text(input);
  trim_line_end(&text);
  read.arguments = split_arguments(text);
  return read;
}

}  // namespace velotrix
