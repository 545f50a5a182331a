#pragma once
// Puts the 字卡 page into the catalogue bar and keeps it on the character
// the reader points at: a selection of one character in the reading pane,
// or the current cell of a grid (the title-author list, the results, the
// hits in context). A cell of several characters offers each of its
// ideographs to choose from; a selection of none or several says so.
//
// The card's counts come from the catalogue on screen; the Unihan index is
// opened the first time a card is shown (shared_unihan()).
//
// Ownership: created by the host after its panes, as a child of the host's
// window; the page belongs to the catalogue bar.
#include <QObject>
#include <QPointer>
#include <memory>

#include "chars/character_card.h"
#include "shell/card/character_card_page.h"

class QAbstractItemView;
class QModelIndex;

namespace corvel {

class ResearchHost;

class CharacterCardController : public QObject {
  Q_OBJECT

 public:
  explicit CharacterCardController(ResearchHost& host);
  ~CharacterCardController() override;

  // Follows the current cell of another grid too.
  void watch_grid(QAbstractItemView* grid);

  // The selected text of the pane or a grid's cell.
  void show_text(const QString& text, bool from_grid);
  void show_character(char32_t code_point);

  CharacterCardPage* page() const { return page_; }

 private:
  CorpusCharacterCounts* counts();

  ResearchHost& host_;
  QPointer<CharacterCardPage> page_;
  const DirBase* counted_catalogue_ = nullptr;
  std::unique_ptr<CorpusCharacterCounts> counts_;
};

}  // namespace corvel
