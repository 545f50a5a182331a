#pragma once
// The similar search (相似檢索) of corvel-cli search --kind similar; the
// parallels command is declared in cli/commands.h.
#include <cstddef>
#include <string>

namespace corvel {
class TextScope;
}

namespace corvel::cli {

struct SimilarSearchOptions {
  std::string folder;
  std::string term;
  int max_diff = -1;  // -1: the default for the term's length
  bool indels = false;
  bool count_only = false;
  int repeat = 0;
  // --scope: the texts searched (null: every text), named in the output.
  const corvel::TextScope* scope = nullptr;
  std::u16string scope_label;
  size_t scope_lines = 0;
};

// Prints the answer; throws CommandError for a term the search refuses or
// a folder without an index or a searchable-text store.
int run_similar_search(const SimilarSearchOptions& options);

}  // namespace corvel::cli
