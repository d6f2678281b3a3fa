// The command line and the run-wide values read from it: the parameter text,
// its keywords, the client filter, the item, verbose mode, the start line.
#ifndef VELOTRIX_RUN_COMMAND_LINE_H_
#define VELOTRIX_RUN_COMMAND_LINE_H_

#include <string>
#include <string_view>

inline constexpr std::string_view kProgramName = "Velotrix";
inline constexpr std::string_view kVersionText = "Vers 4.3 / 29.08.22";

extern std::string param_text;     // arguments 2 and 3 joined by a blank, as typed
extern std::string param_upper;    // param_text with a-z in upper case
extern std::string client_filter;  // up to three characters after "CLIENT="
extern bool verbose_mode;          // a "#", "@", "$" or "%" in the parameters
extern std::string status_line;    // the start line, later each status line
extern std::string program_path;   // argument 0
extern bool item_given;            // "ITEM=" in the parameters

// Steps 1 to 6 of the start-up: the start line, error 1001, the parameter
// text and its keywords, and the output dialect (error 1008).
void parse_command_line(int argc, char** argv);

// The text with the letters a to z in upper case.
std::string upper_ascii(std::string_view text);

// The three characters after the first "CLIENT=" of `upper` (fewer at the
// end of the text); empty without the keyword.
std::string client_filter_of(std::string_view upper);

// The item after the first "ITEM=" of `upper`, copied from `text` (same
// places, original case): up to the first blank or comma or 90 characters,
// each colon a blank. Empty without the keyword.
std::string item_of(std::string_view text, std::string_view upper);

// "* Velotrix SAP Vers 4.3 / 29.08.22 hh:mm:ss".
std::string start_line(std::string_view time_hms);

// Writes status_line to standard output followed by a line end.
void print_status_line();

// Builds the error document for `message`, writes it and ends with status 2.
[[noreturn]] void exit_with_error(std::string_view message);

#endif  // VELOTRIX_RUN_COMMAND_LINE_H_
