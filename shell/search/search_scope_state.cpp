/*
 * Holds at most one scope term per slot and turns the terms into the line scope a search needs.
 * Edits only mark the resolution stale; for_catalogue() resolves on demand and keeps the outcome,
 * scope or error, for later searches. The corpus gets the resolved scope itself, the author
 * directory a translation of it through a line map. The returned scope points into this object, so
 * it must not be held across a change of terms or catalogues.
 */
#include "shell/search/search_scope_state.h"

#include <algorithm>

#include "corpus/catalogue/dir_base.h"
#include "text/utf16.h"

namespace corvel {
namespace {

// The slot number decides both which terms replace each other and the order they are kept in. A
// collection and a line share 0, so setting one drops the other.
int slot_of(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::kCollection:
    case ScopeKind::kLine: return 0;
    case ScopeKind::kDynasty: return 1;
    case ScopeKind::kAuthor: return 2;
  }
  return 0;
}

}  // namespace

// The terms stay and are resolved against the new corpus at the next search. The line map goes
// because it was built from the previous author directory.
void SearchScopeState::set_catalogues(const DirBase* corpus, const DirBase* author_directory) {
  corpus_ = corpus;
  author_directory_ = author_directory;
  corpus_line_of_.clear();
  mapped_ = false;
  resolved_ = false;
}

void SearchScopeState::set_term(ScopeTerm term) {
  const int slot = slot_of(term.kind);
  std::erase_if(terms_, [slot](const ScopeTerm& t) { return slot_of(t.kind) == slot; });
  terms_.push_back(std::move(term));
  // The new term was appended last, so a tree node (slot 0) set after a dynasty (1) and an author
  // (2) moves to the front here.
  std::stable_sort(terms_.begin(), terms_.end(),
                   [](const ScopeTerm& a, const ScopeTerm& b) { return slot_of(a.kind) < slot_of(b.kind); });
  ++version_;
  resolved_ = false;
}

void SearchScopeState::clear_slot(ScopeKind kind) {
  const int slot = slot_of(kind);
  // An already empty slot leaves the version and the kept resolution as they were.
  if (std::erase_if(terms_, [slot](const ScopeTerm& t) { return slot_of(t.kind) == slot; }) == 0) return;
  ++version_;
  resolved_ = false;
}

void SearchScopeState::clear() {
  if (terms_.empty()) return;
  terms_.clear();
  ++version_;
  resolved_ = false;
}

const ScopeTerm* SearchScopeState::term(ScopeKind kind) const {
  for (const ScopeTerm& t : terms_)
    if (slot_of(t.kind) == slot_of(kind)) return &t;
  return nullptr;
}

std::u16string SearchScopeState::label() const {
  if (!corpus_) return {};
  std::u16string out;
  for (const ScopeTerm& t : terms_) out += (out.empty() ? u"" : u" · ") + scope_term_label(*corpus_, t);
  return out;
}

std::u16string SearchScopeState::stamp_text() const { return corpus_ ? scope_terms_text(*corpus_, terms_) : u""; }

void SearchScopeState::resolve() {
  if (resolved_) return;
  // Set before the work, so a failure is kept too and not retried until the terms or catalogues
  // change.
  resolved_ = true;
  scope_.reset();
  // Derived from scope_, so it must be dropped along with it.
  author_scope_.reset();
  error_.clear();
  if (!corpus_ || terms_.empty()) return;
  auto resolved = resolve_scope(*corpus_, terms_);
  if (const ScopeError* e = std::get_if<ScopeError>(&resolved)) {
    // The window says it in the window's words; the nearest names come
    // with it, as on the command line.
    error_ = u"範圍中有目錄裡沒有的名稱";
    if (!e->near.empty()) {
      error_ += u"（相近的有：";
      for (size_t i = 0; i < e->near.size(); ++i) error_ += (i ? u"、" : u"") + e->near[i];
      error_ += u"）";
    }
    return;
  }
  scope_ = std::move(std::get<ResolvedScope>(resolved));
}

SearchScopeState::ForSearch SearchScopeState::for_catalogue(const DirBase& searched) {
  ForSearch out;
  if (terms_.empty()) return out;
  resolve();
  if (!error_.empty()) {
    out.refusal = error_;
    return out;
  }
  if (!scope_) return out;
  // Counts corpus lines even when the author directory is searched.
  out.lines = scope_->line_count;
  // Compares identity: it must be the very object given to set_catalogues().
  if (&searched == corpus_) {
    out.scope = &scope_->scope;
    return out;
  }
  if (&searched == author_directory_) {
    // A flag of its own, since an empty map is a valid outcome that should not be rebuilt for
    // every search.
    if (!mapped_) {
      corpus_line_of_ = corpus_lines_of_author_catalogue(searched);
      mapped_ = true;
    }
    if (corpus_line_of_.empty()) {
      out.refusal = u"著者目錄沒有對應經文的目錄行，著者檢索不能限定範圍";
      return out;
    }
    // Translated once per resolution; resolve() clears it when the terms change.
    if (!author_scope_) author_scope_ = scope_for_author_catalogue(scope_->scope, corpus_line_of_);
    out.scope = &*author_scope_;
    return out;
  }
  out.refusal = u"這個目錄不能限定範圍";
  return out;
}

}  // namespace corvel
