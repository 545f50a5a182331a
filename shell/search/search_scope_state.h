#pragma once
// The scope the search bar's searches run in: 全部, or one term per slot
// (a node of the catalogue tree, a dynasty, an author), the slots taken
// together. No window code: the scope control and the tests drive it
// alike, and every kind of search takes its scope from for_catalogue(), so
// a kind added later narrows its candidates the same way (a kind that
// runs on another catalogue says so with refusal()).
//
// Ownership: points at the catalogues (owned by the main frame), which
// must outlive it; set_catalogues() again before they are reopened.
#include <optional>
#include <string>
#include <vector>

#include "corpus/facets/search_scope.h"

namespace corvel {

class DirBase;

class SearchScopeState {
 public:
  void set_catalogues(const DirBase* corpus, const DirBase* author_directory);

  // Sets the term of its slot (a collection and a line share the tree's),
  // keeping the other slots.
  void set_term(ScopeTerm term);
  // Empties the slot of that kind; clear() empties them all (全部).
  void clear_slot(ScopeKind kind);
  void clear();
  bool everything() const { return terms_.empty(); }
  // Tree node, dynasty, author: in that order.
  const std::vector<ScopeTerm>& terms() const { return terms_; }
  const ScopeTerm* term(ScopeKind kind) const;
  // "唐 · 李白"; "" for every text.
  std::u16string label() const;
  // The terms as corvel-cli's --scope takes them ("dynasty:唐; author:李白").
  std::u16string stamp_text() const;
  // Changes whenever the terms do (a repeated search with another scope is
  // no repeat).
  unsigned version() const { return version_; }

  // What a search over `searched` (the corpus catalogue, or the author
  // directory) takes.
  struct ForSearch {
    const TextScope* scope = nullptr;  // null: every text
    uint32_t lines = 0;                // corpus lines in the scope
    // Not empty when the search cannot run in this scope: why.
    std::u16string refusal;
  };
  ForSearch for_catalogue(const DirBase& searched);

 private:
  void resolve();

  const DirBase* corpus_ = nullptr;
  const DirBase* author_directory_ = nullptr;
  std::vector<ScopeTerm> terms_;
  unsigned version_ = 0;
  // Resolved for the version it was made for.
  bool resolved_ = false;
  std::optional<ResolvedScope> scope_;
  std::u16string error_;
  std::optional<TextScope> author_scope_;
  std::vector<int32_t> corpus_line_of_;  // of the author directory, made once
  bool mapped_ = false;
};

}  // namespace corvel
