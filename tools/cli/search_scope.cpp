/*
 * Turns the words of --scope and --facets into values a search can use, throwing CommandError on a
 * bad one. Scope words are parsed into terms, the terms are resolved against the corpus catalogue,
 * and for an author search the result is mapped onto the author catalogue's lines. scope() then
 * picks which of the two the search takes.
 */
#include "cli/search_scope.h"

#include <cstdio>
#include <set>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "corpus/catalogue/dir_base.h"
#include "text/utf16.h"

namespace corvel::cli {

void check_scope_word(const std::string& word) {
  std::string error;
  if (!parse_scope_term(term_from_argument("--scope", word), &error)) throw CommandError(error);
}

std::vector<FacetKind> facet_kinds_of(const std::string& word) {
  std::vector<FacetKind> kinds;
  std::set<FacetKind> seen;
  size_t at = 0;
  for (;;) {
    const size_t comma = word.find(',', at);
    // In "form,tune" the comma is at 4, so the first name is 4 characters long and the next starts
    // at 5. A trailing comma leaves one last, empty name to look up.
    const std::string name = word.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const std::optional<FacetKind> kind = facet_of_name(name);
    if (!kind) {
      throw CommandError("--facets takes dynasty, collection, author, form and tune separated by commas, not '" +
                         name + "'");
    }
    if (!seen.insert(*kind).second) throw CommandError("--facets names " + name + " twice");
    kinds.push_back(*kind);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return kinds;
}

const TextScope* CliScope::scope() const {
  if (!given()) return nullptr;
  // The pointer is into this object, which must outlive its use.
  return for_authors ? &author_scope : &resolved.scope;
}

std::string CliScope::stamp_text(const DDir& corpus) const { return to_utf8(scope_terms_text(corpus, terms)); }

CliScope resolve_cli_scope(const DDir& corpus, const DDir* author_catalogue, const std::vector<std::string>& words) {
  CliScope out;
  for (const std::string& w : words) {
    std::string error;
    std::optional<ScopeTerm> t = parse_scope_term(from_utf8(w), &error);
    if (!t) throw CommandError("--scope: " + error);
    out.terms.push_back(std::move(*t));
  }
  if (!out.given()) return out;
  auto resolved = resolve_scope(corpus, out.terms);
  if (const ScopeError* e = std::get_if<ScopeError>(&resolved)) throw CommandError("--scope: " + e->message);
  out.resolved = std::move(std::get<ResolvedScope>(resolved));
  if (author_catalogue) {
    const std::vector<int32_t> corpus_lines = corpus_lines_of_author_catalogue(*author_catalogue);
    if (corpus_lines.empty())
      throw CommandError("--scope cannot narrow this author search: the author catalogue names no corpus lines");
    // Derived from out.resolved, so that must be filled first.
    out.author_scope = scope_for_author_catalogue(out.resolved.scope, corpus_lines);
    out.for_authors = true;
  }
  // An empty scope only warns: the result is still returned.
  if (out.resolved.line_count == 0)
    std::fprintf(stderr, "corvel-cli search: the scope %s holds no texts\n", to_utf8(out.resolved.label).c_str());
  return out;
}

}  // namespace corvel::cli
