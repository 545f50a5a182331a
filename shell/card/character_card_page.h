#pragma once
// The 字卡 page of the catalogue bar: one character large, with what Unihan,
// CHISE and the corpus say of it (chars/character_card.h), its variants as
// links to their own cards, and two buttons that search for it. A thin
// view: the controller (character_card_controller.h) decides what it shows.
#include <QWidget>
#include <string>

#include "chars/character_card.h"

class QLabel;
class QPushButton;
class QTextBrowser;
class QHBoxLayout;

namespace corvel {

class CharacterCardPage : public QWidget {
  Q_OBJECT

 public:
  explicit CharacterCardPage(QWidget* parent = nullptr);

  // Shows a card; its character becomes the page's.
  void show_card(const CharacterCard& card);
  // Shows why no card is shown (no character chosen, several, …), the page
  // keeping no character. `choices`: the characters of a grid cell, each a
  // button that shows its card.
  void show_problem(const QString& text, const std::u32string& choices = {});
  // The character shown; 0 when none.
  char32_t code_point() const { return code_point_; }
  // The glyph's face (the reading pane's body face).
  void set_glyph_family(const QString& family);

  QLabel* glyph() const { return glyph_; }
  QLabel* heading() const { return heading_; }
  QTextBrowser* details() const { return details_; }
  QPushButton* search_button() const { return search_; }
  QPushButton* variants_button() const { return variants_; }

 signals:
  // A variant's link or a choice button: show this character's card.
  void characterChosen(char32_t code_point);
  // The buttons: a full-text search for the character, with its variant
  // forms when `variants`.
  void searchRequested(char32_t code_point, bool variants);

 private:
  void set_choices(const std::u32string& choices);

  char32_t code_point_ = 0;
  QLabel* glyph_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* choices_ = nullptr;
  QHBoxLayout* choice_row_ = nullptr;
  QTextBrowser* details_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* variants_ = nullptr;
};

// The card as the page's HTML (for the tests and the page alike).
QString card_html(const CharacterCard& card);

}  // namespace corvel
