#include "command_line/early_checks.h"

#include <set>

namespace corvel::command_line {

std::string refused_before_parsing(const CLI::App& command, const std::vector<std::string>& words) {
  std::set<const CLI::Option*> seen;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    // "-" alone is a word (standard input, say), not an option.
    if (word.size() < 2 || word[0] != '-') continue;
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const CLI::Option* option = command.get_option_no_throw(name);
    if (!option) return "unknown option '" + name + "'";
    if (equals + 1 == word.size()) return name + " needs a value after '='";
    // An option declared to take every occurrence may come again.
    const bool repeats = option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
    if (!repeats && !seen.insert(option).second) return name + " given more than once";
    // The value follows as a word of its own, whatever it looks like.
    if (equals == std::string::npos && option->get_items_expected_min() > 0) ++i;
  }
  return {};
}

std::string usage_line(const CLI::App& command, const std::string& name) {
  std::string usage = CLI::Formatter().make_usage(&command, name);
  if (!usage.empty() && usage.front() == '\n') usage.erase(0, 1);
  if (usage.empty() || usage.back() != '\n') usage += '\n';
  return usage;
}

}  // namespace corvel::command_line
