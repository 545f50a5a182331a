// corvel-cli convert --to traditional|simplified: standard input to standard
// output in the other script, through the converter every view of the
// program uses (chars/script_converter.h): unit for unit, so each line keeps
// its length, and every character folds as the one it replaces.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "chars/script_converter.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "text/utf16.h"

namespace corvel::cli {
namespace {

struct ConvertOptions {
  std::string to;
};

int convert(const ConvertOptions& options) {
  ScriptChoice target = ScriptChoice::kStored;
  parse_script_choice(options.to, &target);  // the parser took only the two names
  std::string error;
  const std::unique_ptr<ScriptConverter> converter =
      ScriptConverter::open(target, ScriptConverter::Preferences::kCorpus, &error);
  if (!converter) throw CommandError("no converter to " + options.to + ": " + error);
  std::string input;
  char buffer[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) input.append(buffer, n);
  if (std::ferror(stdin)) throw CommandError("cannot read standard input");
  // Bytes that are not UTF-8 would come out as something else; they are
  // refused rather than silently replaced.
  const std::u16string text = from_utf8(input);
  const std::string again = to_utf8(text);
  if (again != input) {
    // Everything before the first malformed sequence comes back as it was.
    const size_t bad = static_cast<size_t>(std::mismatch(input.begin(), input.end(), again.begin(), again.end()).first -
                                           input.begin());
    throw CommandError("standard input is not UTF-8 (the first bad byte is at offset " + std::to_string(bad) + ")");
  }
  const std::string out = to_utf8(converter->convert(text));
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) throw CommandError("cannot write standard output");
  return 0;
}

}  // namespace

Run declare_convert(CLI::App& command) {
  auto options = std::make_shared<ConvertOptions>();
  add_choice_option(command, "--to", options->to, {"traditional", "simplified"},
                    "the script to convert standard input into")
      ->required();
  return [options] { return convert(*options); };
}

}  // namespace corvel::cli
