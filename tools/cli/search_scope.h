#pragma once
// What corvel-cli search's --scope and --facets add to a search: the terms
// checked as the line is parsed, resolved against the loaded catalogues
// when the search runs, and the statistics printed as CSV or JSON.
#include <string>
#include <vector>

#include "corpus/facets/facet_kinds.h"
#include "corpus/facets/search_scope.h"

namespace corvel {
class DDir;
}

namespace corvel::cli {

// A --scope word: one of the four forms; throws CommandError otherwise.
void check_scope_word(const std::string& word);
// A --facets word: names from facet_kinds.h separated by commas, none twice.
std::vector<FacetKind> facet_kinds_of(const std::string& word);

// A resolved --scope for a search of `kind`.
struct CliScope {
  std::vector<ScopeTerm> terms;
  ResolvedScope resolved;    // over the corpus catalogue's lines
  TextScope author_scope;    // the same texts as lines of the author catalogue
  bool for_authors = false;  // the search runs on the author catalogue
  // What the search of `kind` takes; null without --scope.
  const TextScope* scope() const;
  bool given() const { return !terms.empty(); }
  std::string stamp_text(const DDir& corpus) const;
};

// Resolves the words; author_catalogue is the one an author search runs on
// (null for the other kinds). Throws CommandError for a name that names
// nothing (with the near names) and for an author catalogue that names no
// corpus lines. Says on standard error when the scope holds no text.
CliScope resolve_cli_scope(const DDir& corpus, const DDir* author_catalogue, const std::vector<std::string>& words);

}  // namespace corvel::cli
