#pragma once
// Reader command lines. A template holds "<file>" and "<page>" where the
// scan file and the page go ("-NoRegister <file> -n <page>").
//
// build_parameters gives the parameter string exactly as the reader's own
// platform would receive it (the path quoted). Readers here are never
// started through a shell: reader_arguments turns the template into an
// argument list by the Windows command-line rules the templates are written
// for, with the file and the page inserted into their arguments after the
// split, so that any file name reaches the reader unchanged as (part of)
// one argument.
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

inline constexpr std::string_view kFilePlaceholder = "<file>";
inline constexpr std::string_view kPagePlaceholder = "<page>";

// The parameter string: the quoted path alone when the page is empty or the
// template lacks a placeholder; otherwise the template with the quoted path
// and the page in place. `caj_form` gives the two quoted arguments of a CAJ
// reader (prefix and path, then the rest with the page).
std::string build_parameters(std::string_view template_text, std::string_view file, std::string_view page,
                             bool caj_form);
// caj_form taken from the file's extension ("caj", case ignored).
std::string build_parameters(std::string_view template_text, std::string_view file, std::string_view page);

// The arguments (without the program) the reader is started with for the
// same inputs as build_parameters.
std::vector<std::string> reader_arguments(std::string_view template_text, std::string_view file,
                                          std::string_view page, bool caj_form);
std::vector<std::string> reader_arguments(std::string_view template_text, std::string_view file,
                                          std::string_view page);

// Splits a Windows command line into arguments as the C runtime does:
// blanks separate arguments outside quotes; a quote toggles a quoted run;
// 2n backslashes before a quote give n backslashes and the quote acts;
// 2n+1 give n backslashes and a literal quote; "" inside a quoted run is a
// literal quote; other backslashes are literal.
std::vector<std::string> split_windows_command_line(std::string_view command_line);

// Lower-cased text after the last "." of the file name ("" when none).
std::string file_extension(std::string_view path);

}  // namespace corvel
