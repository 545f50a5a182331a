#pragma once
// The author browser ("著者表" page): a dynasty list over an author list.
// Choosing a dynasty lists its authors and asks for all its lines; clicking
// an author asks for that author's lines (aliases and name variants
// included). The window fills the title-author grid with what is asked for.
//
// The author table and alias map belong to the author directory, which must
// outlive the browser's filling (fill again with null before it goes).
#include <QWidget>
#include <vector>

#include "text/element.h"  // complete type for the signal

class QTableWidget;

namespace corvel {

struct AuthorTable;
class AuthorAliasMap;
class TLine;

class CDlgAuthorSel : public QWidget {
  Q_OBJECT

 public:
  explicit CDlgAuthorSel(QWidget* parent = nullptr);

  // Once the author directory is open. A null table empties both lists.
  void fill_author_browser(int years_mode, const AuthorTable* table, const AuthorAliasMap* aliases);
  // Both lists take the font, its text colour and the background colour.
  void apply_catalogue_font(const QFont& font, const QColor& text, const QColor& background);

  QTableWidget* dynasty_list() const { return dynasties_; }
  QTableWidget* author_list() const { return authors_; }
  int selected_dynasty() const { return selected_; }

 signals:
  // The lines to show in the title-author grid (never empty).
  void lines_chosen(const std::vector<corvel::TLine*>& lines);

 private:
  void fill_authors();
  void on_dynasty_changed(int row);
  void on_author_clicked(int row);

  int selected_ = -1;
  int years_mode_ = 0;
  const AuthorTable* table_ = nullptr;
  const AuthorAliasMap* aliases_ = nullptr;
  std::vector<int> dynasty_rows_;  // table index of each listed dynasty
  QTableWidget* authors_;
  QTableWidget* dynasties_;
  bool busy_ = false;
};

}  // namespace corvel
