#pragma once
// The hits-in-context page of the list bar: the sort choice over the grid
// of hits. A click (or Enter) on a row asks for that hit to be opened.
#include <QWidget>

#include "corpus/results/concordance.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;

namespace corvel {

class KwicModel;

class KwicPage : public QWidget {
  Q_OBJECT

 public:
  explicit KwicPage(QWidget* parent = nullptr);
  ~KwicPage() override;

  KwicModel& model() { return *model_; }
  QTableView* view() const { return view_; }
  QComboBox* order_box() const { return order_; }
  // "只列正文": leaves the hits in titles and author lines out.
  QCheckBox* body_only_box() const { return body_only_; }
  // The page's caption line, e.g. "全文檢索 明月：5330筆".
  void set_caption(const QString& text);
  void sort_rows(ConcordanceOrder order);
  // Applies the catalogue font to the grid (its columns measured again).
  void apply_font(const QFont& font);
  // Sizes the columns to the font and the match of the rows shown; the two
  // contexts take the rest.
  void fit_columns();

 signals:
  // The row's line and the hit's index among its text's hits.
  void hit_activated(int line, unsigned hit);

 private:
  void activate_row(int row);

  KwicModel* model_;
  QTableView* view_;
  QComboBox* order_;
  QCheckBox* body_only_;
  QLabel* caption_;
};

}  // namespace corvel
