/*
 * Turns what the reader points at into a card, and the card's buttons into searches. Text from the
 * reading pane or a watched grid meets in show_text(), which goes on to show_character() for a
 * single character and otherwise puts a message on the page. A link or choice button on the page
 * enters show_character() directly. The corpus counts are kept from card to card and replaced when
 * the host's current catalogue changes.
 */
#include "shell/card/character_card_controller.h"

#include <QAbstractItemView>
#include <QMainWindow>
#include <QItemSelectionModel>
#include <QTextCursor>

#include "chars/script_converter.h"
#include "chars/unihan.h"
#include "render/fshow.h"
#include "shell/browse/browse_panels.h"
#include "shell/card/character_card_page.h"
#include "shell/fshow_pane.h"
#include "shell/reading_fonts.h"
#include "shell/research/research_host.h"

namespace corvel {
namespace {

// A cell offers at most this many characters to choose from.
constexpr size_t kMostChoices = 12;

std::u16string u16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// The distinct ideographs of a cell, in order.
std::u32string ideographs_of(const QString& text) {
  std::u32string out;
  for (char32_t c : text.toUcs4()) {
    // The cast to one UTF-16 unit is sound only below 0x10000; a higher code point would be cut to
    // an unrelated unit, so Planes 2 and 3 are taken by range.
    const bool ideograph = (c < 0x10000 && is_convertible_unit(static_cast<char16_t>(c))) || (c >= 0x20000 && c <= 0x3FFFF);
    if (ideograph && out.find(c) == std::u32string::npos) out.push_back(c);
    if (out.size() == kMostChoices) break;
  }
  return out;
}

}  // namespace

CharacterCardController::CharacterCardController(ResearchHost& host) : QObject(&host.window()), host_(host) {
  page_ = new CharacterCardPage;
  page_->set_glyph_family(QString::fromStdU16String(reading_fonts().body.face));
  host_.add_catalogue_page(page_, QStringLiteral("字卡"));
  FShow* pane = &host_.reading_pane().show();
  connect(pane, &QTextEdit::selectionChanged, this, [this, pane] {
    // Clearing the selection is ignored, so the last card stays on the page.
    if (pane->textCursor().hasSelection()) show_text(pane->selected_plain_text(), false);
  });
  BrowsePanels& browse = host_.browse();
  watch_grid(browse.title_author_grid());
  watch_grid(browse.result_grid());
  connect(page_, &CharacterCardPage::characterChosen, this, &CharacterCardController::show_character);
  connect(page_, &CharacterCardPage::searchRequested, this, [this](char32_t c, bool variants) {
    const QString term = QString::fromStdU16String(utf16_of(c));
    if (variants) host_.browse().search_for_variants(term);
    else host_.browse().search_for_text(term);
  });
}

CharacterCardController::~CharacterCardController() = default;

void CharacterCardController::watch_grid(QAbstractItemView* grid) {
  // The connection is to the selection model the grid has now, so the grid needs its model set
  // before it is watched.
  if (!grid || !grid->selectionModel()) return;
  // The keys move the current cell; a click on the cell already current
  // shows it again.
  auto show_cell = [this](const QModelIndex& cell) {
    if (cell.isValid()) show_text(cell.data(Qt::DisplayRole).toString(), true);
  };
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, show_cell);
  connect(grid, &QAbstractItemView::clicked, this, show_cell);
}

void CharacterCardController::show_text(const QString& text, bool from_grid) {
  // A zero code point means the text is not one usable character; `problem` then holds the message
  // to show.
  const SelectedCharacter selected = single_character(u16(text));
  if (selected.code_point) {
    show_character(selected.code_point);
    return;
  }
  // A cell of several characters: each of its ideographs can be chosen.
  const std::u32string choices = from_grid ? ideographs_of(text) : std::u32string();
  page_->show_problem(QString::fromStdU16String(choices.empty() ? selected.problem : u"選一個字看它的字卡："),
                      choices);
}

CorpusCharacterCounts* CharacterCardController::counts() {
  const DirBase* catalogue = host_.current_catalogue();
  // Catalogues are told apart by address. With none open the counts are dropped and the result is
  // null.
  if (catalogue != counted_catalogue_) {
    counted_catalogue_ = catalogue;
    counts_ = catalogue ? std::make_unique<CorpusCharacterCounts>(*catalogue) : nullptr;
  }
  return counts_.get();
}

void CharacterCardController::show_character(char32_t code_point) {
  page_->show_card(make_character_card(code_point, shared_unihan(), counts()));
}

}  // namespace corvel
