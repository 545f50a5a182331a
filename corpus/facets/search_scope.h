#pragma once
// The scope of a search: the texts it may answer with, named the ways a
// reader names them (a collection or book of the catalogue tree, a line of
// the catalogue with the lines under it, a dynasty or an author of the
// author table), several terms together meaning all of them at once.
//
// A resolved scope is a TextScope over the corpus catalogue's line indices
// (phrase_search.h), handed to the search so that the candidate texts are
// narrowed before any hit is counted. Every search kind takes it the same
// way: the full-text and title searches as it is, the author search (whose
// ids are the author catalogue's lines) through scope_for_author_catalogue,
// and a kind added later through whichever of the two fits its ids.
//
// Errors are values: a term that cannot be read or names nothing gives a
// ScopeError whose message says so and lists the nearest names the
// catalogue has; a scope whose terms exclude each other resolves to an
// empty scope (0 texts), which is no error: the search then finds nothing
// and says why.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corpus/facets/text_groups.h"
#include "corpus/index/phrase_search.h"

namespace corvel {

class DirBase;

enum class ScopeKind : uint8_t { kCollection, kLine, kDynasty, kAuthor };

struct ScopeTerm {
  ScopeKind kind = ScopeKind::kCollection;
  // Collection, dynasty, author: the name as written (compared as stored,
  // then folded, so either script finds it).
  std::u16string name;
  // A collection picked in the tree: that part or book itself (kind >= 0),
  // which a name shared by two nodes could not tell apart.
  ElementRef element;
  int line = -1;  // kLine: a catalogue line index
  bool operator==(const ScopeTerm&) const = default;
};

// "collection:NAME", "line:L", "dynasty:NAME", "author:NAME" (UTF-8 on the
// command line); none, with the reason in *error, for another form.
std::optional<ScopeTerm> parse_scope_term(std::u16string_view text, std::string* error);
// A term as the result header shows it: the name, or the line's title.
std::u16string scope_term_label(const DirBase& corpus, const ScopeTerm& term);
// A term as the command line takes it back ("dynasty:唐", "line:12"; a node
// picked in the tree by its name), and the terms of a scope so written,
// joined by "; ", for the reproduction stamp of an export.
std::u16string scope_term_text(const DirBase& corpus, const ScopeTerm& term);
std::u16string scope_terms_text(const DirBase& corpus, std::span<const ScopeTerm> terms);

struct ScopeError {
  std::string message;             // UTF-8, for the user
  std::vector<std::u16string> near;  // the nearest names of that kind, best first
};

struct ResolvedScope {
  TextScope scope;        // everything when no term was given
  uint32_t line_count = 0;  // lines of the corpus catalogue in it
  std::u16string label;   // the terms' labels joined by " · "; "" for everything
  bool everything() const { return scope.everything(); }
};

// All the terms at once (none: every text).
std::variant<ResolvedScope, ScopeError> resolve_scope(const DirBase& corpus, std::span<const ScopeTerm> terms);

// The corpus line each line of the author catalogue stands for (its column
// 2, as opening it reads it), -1 for none; empty when no line names one,
// so that the author catalogue cannot take a scope.
std::vector<int32_t> corpus_lines_of_author_catalogue(const DirBase& author_catalogue);
// The author catalogue's lines whose corpus line is in the scope.
TextScope scope_for_author_catalogue(const TextScope& corpus_scope, std::span<const int32_t> corpus_line_of);

}  // namespace corvel
