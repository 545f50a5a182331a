/*
 * Declares command-line options on a CLI11 command and checks their words before the caller's
 * variables are set. The parsing functions report a bad word by throwing CommandError; the option
 * callbacks turn that into the library's own ValidationError, so it leaves the parse like any
 * other bad argument. The variables are bound by reference and written during the parse, so they
 * must outlive it and hold their defaults beforehand.
 */
#include "cli/arguments.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <system_error>

#include "cli/commands.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

// The offset of the first byte that does not start or continue a well-formed
// UTF-8 sequence (overlong forms, surrogates and values above U+10FFFF
// included); npos when the whole word is valid.
size_t first_invalid_utf8(const std::string& s) {
  // Applies the same tests as from_utf8, so a word that passes converts without any replacement
  // character. The index stays on the lead byte during the checks, and that is the offset returned
  // even when a later byte is the wrong one.
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t c;
    if (b < 0x80) { ++i; continue; }
    if ((b & 0xE0) == 0xC0) { len = 2; c = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { len = 3; c = b & 0x0F; }
    else if ((b & 0xF8) == 0xF0) { len = 4; c = b & 0x07; }
    else return i;
    // A sequence cut off by the end of the word is refused here, before its missing bytes would be
    // read.
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return i;
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += len;
  }
  return std::string::npos;
}

}  // namespace

int parse_decimal(const std::string& option, const std::string& word, const std::string& what, int most) {
  // from_chars alone would take a leading "-"; digits only is the rule.
  const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
  // Refuses the empty word, "-1", "+5" and "5x" alike. Leading zeros pass: "007" is 7.
  if (!digits) throw CommandError(option + " needs " + what + " (digits only), not '" + word + "'");
  // Digits only: the one failure left is a number past int.
  int value = 0;
  const std::errc error = std::from_chars(word.data(), word.data() + word.size(), value).ec;
  // Both tests are needed: on overflow from_chars leaves value at 0, which would pass the
  // comparison with most.
  if (error == std::errc::result_out_of_range || value > most)
    throw CommandError(option + " needs " + what + " (at most " + std::to_string(most) + "), not '" + word + "'");
  return value;
}

int parse_line_index(const std::string& option, const std::string& word) {
  return parse_decimal(option, word, "a line index");
}

std::u16string term_from_argument(const std::string& option, const std::string& word) {
  // Checked before converting because from_utf8 would quietly put U+FFFD in place of bad bytes,
  // and the term would no longer be the one typed. For the bytes 61 E4 41 the message names byte
  // 0xE4 at offset 1.
  const size_t bad = first_invalid_utf8(word);
  if (bad != std::string::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(word[bad]));
    throw CommandError(option + " is not valid UTF-8: byte " + byte + " at offset " + std::to_string(bad));
  }
  return from_utf8(word);
}

namespace {

// Declares `name` on `command` with one value, given at most once, handed to
// `store` as it is parsed; a CommandError from `store` refuses the line.
CLI::Option* add_checked_option(CLI::App& command, const std::string& name, const std::string& value_name,
                                const std::string& help, std::function<void(const std::string&)> store) {
  // The library runs this callback only when the option is given, so an absent option leaves the
  // caller's variable as it was.
  CLI::Option* option = command.add_option_function<std::string>(
      name,
      [store = std::move(store)](const std::string& word) {
        try {
          store(word);
        } catch (const CommandError& e) {
          // ValidationError is one of the library's parse errors, so one handler around the parse
          // covers bad values and unknown options alike.
          throw CLI::ValidationError(e.what());
        }
      },
      help);
  return option->type_name(value_name)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

}  // namespace

CLI::Option* add_data_option(CLI::App& command, std::string& folder) {
  return add_checked_option(command, "--data", "DIR", "the data folder (see DATA FOLDER below)",
                            [&folder](const std::string& word) {
                              if (word.empty()) throw CommandError("--data needs a folder");
                              folder = word;
                            });
}

CLI::Option* add_text_option(CLI::App& command, const std::string& name, std::string& value,
                             const std::string& value_name, const std::string& help) {
  return add_checked_option(command, name, value_name, help, [&value](const std::string& word) { value = word; });
}

CLI::Option* add_number_option(CLI::App& command, const std::string& name, int& value, const std::string& what,
                               int least, int most, const std::string& help) {
  // The name, description and bounds are captured by copy because the callback runs after this
  // function has returned; only value is a reference. The upper bound is tested inside
  // parse_decimal, the lower one here: with 1 to 50, "51" fails in the first and "0" in the
  // second.
  return add_checked_option(command, name, "N", help, [&value, name, what, least, most](const std::string& word) {
    const int n = parse_decimal(name, word, what, most);
    if (n < least) throw CommandError(name + " needs " + what + " (at least " + std::to_string(least) + "), not '" + word + "'");
    value = n;
  });
}

CLI::Option* add_choice_option(CLI::App& command, const std::string& name, std::string& value,
                               const std::vector<std::string>& choices, const std::string& help) {
  std::string listed;
  for (const std::string& c : choices) listed += (listed.empty() ? "" : "|") + c;
  // The joined list, such as "a|b", serves as the value name in the help and again in the error
  // message. Words must match a choice exactly, case included.
  return add_checked_option(command, name, listed, help, [&value, name, choices, listed](const std::string& word) {
    for (const std::string& c : choices) {
      if (word == c) {
        value = word;
        return;
      }
    }
    throw CommandError(name + " is one of " + listed + ", not '" + word + "'");
  });
}

CLI::Option* add_repeated_option(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                                 const std::string& value_name, const std::string& help,
                                 std::function<void(const std::string&)> check) {
  CLI::Option* option = command.add_option(name, values, help);
  // An empty check means every word is accepted; calling an empty std::function would throw.
  if (check) {
    // Runs on each occurrence's word before the library fills values, so a refused word leaves the
    // vector untouched.
    option->each([check = std::move(check)](const std::string& word) {
      try {
        check(word);
      } catch (const CommandError& e) {
        throw CLI::ValidationError(e.what());
      }
    });
  }
  // One value per occurrence: "--scope A TERM" leaves TERM to the positional.
  return option->type_name(value_name)->allow_extra_args(false)->take_all();
}

CLI::Option* add_positional(CLI::App& command, const std::string& name, std::string& value, const std::string& help) {
  // The library takes a name without leading dashes as a positional. Leaving it out is a parse
  // error, and the empty type name keeps a type label out of the help.
  return command.add_option(name, value, help)->required()->type_name("");
}

CLI::Option* add_switch(CLI::App& command, const std::string& name, bool& value, const std::string& help) {
  // Giving the switch twice is an error, and so is "=false" after its name: it can only be turned
  // on.
  return command.add_flag(name, value, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw)->disable_flag_override();
}

}  // namespace corvel::cli
