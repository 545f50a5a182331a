#pragma once
// The scope control beside the search box: a button that reads "範圍" (all
// texts) or "範圍：唐 · 李白" and opens a menu of what a search can be limited to:
// 全部; the node selected in the catalogue tree now; a dynasty of the
// author table; the author selected in the author browser, or one chosen
// by name. Each choice replaces the term of its kind and keeps the others
// (a dynasty and an author together mean both at once).
//
// The button edits the scope state it is given (search_scope_state.h) and
// says so with scope_changed(); it owns nothing else. Where the tree's node
// and the browsed author come from is asked through the sources set.
#include <QToolButton>
#include <functional>
#include <optional>

#include "corpus/facets/search_scope.h"

class QMenu;

namespace corvel {

class DirBase;
class SearchScopeState;

class ScopeButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ScopeButton(SearchScopeState& state, QWidget* parent = nullptr);

  // The corpus catalogue whose dynasties and authors are offered (null:
  // none); the tree's selected node and the author browser's author, as
  // terms (none: nothing selected).
  void set_corpus(const DirBase* corpus) { corpus_ = corpus; }
  void set_sources(std::function<std::optional<ScopeTerm>()> tree_node,
                   std::function<std::optional<ScopeTerm>()> browsed_author);
  // The caption again, from the state.
  void refresh();
  // The menu as it opens (for tests, which pick from it by keyboard).
  QMenu* scope_menu() const { return menu_; }

 signals:
  void scope_changed();

 private:
  void fill_menu();
  void choose(std::optional<ScopeTerm> term, std::optional<ScopeKind> cleared = std::nullopt);
  void choose_author_by_name();

  SearchScopeState& state_;
  const DirBase* corpus_ = nullptr;
  std::function<std::optional<ScopeTerm>()> tree_node_;
  std::function<std::optional<ScopeTerm>()> browsed_author_;
  QMenu* menu_;
};

}  // namespace corvel
