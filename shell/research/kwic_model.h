#pragma once
// The hits-in-context grid's model: one row per hit of the last full-text
// search, over a Concordance. A row's cells are made when the view asks for
// them, so a search with 100,000 hits costs no more to show than one with 10.
//
// Ownership: the model owns its concordance; the catalogue and its lines
// belong to the main frame and must outlive it (set_search(nullptr, ...)
// before the catalogue goes).
#include <QAbstractTableModel>
#include <memory>
#include <unordered_map>
#include <vector>

#include "corpus/catalogue/line_names.h"
#include "corpus/index/searchable_text_store_builds.h"
#include "corpus/results/concordance.h"

namespace corvel {

class KwicModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int { kTitle = 0, kAuthor, kDynasty, kLine, kLeft, kMatch, kRight, kColumnCount };
  // The match cell's characters that differ from what was searched for
  // (a similar search's places), as a QList<int> of indices into it.
  static constexpr int kDifferingRole = Qt::UserRole + 1;
  // The match of a query's hit: where its terms stand in the match text, as
  // a list of QPoint(begin, end) (none for a term's hit, all term).
  static constexpr int kTermsRole = Qt::UserRole + 2;

  explicit KwicModel(QObject* parent = nullptr);
  ~KwicModel() override;

  // The rows of a full-text search: its result lines and normalised term;
  // no catalogue or no lines empties the model.
  // forms: the forms a variant search searched together (the term first);
  // empty for a plain search. search_reading: the reading of the variant
  // sites searched, as HitState names it; a hit of one reading only is
  // marked in its row. finder: where a similar search (相似檢索) finds its
  // places in a text; empty for a phrase search. query_finder: set for a
  // query's search, whose hits are its spans (term is then the query as
  // parsed).
  void set_search(const DirBase* catalogue, const std::vector<TLine*>& lines, const std::u16string& term,
                  const std::vector<std::u16string>& forms = {}, uint8_t search_reading = 0, SpanFinder finder = {},
                  std::shared_ptr<const HitFinder> query_finder = nullptr);
  // Every hit, or the hits in the texts' bodies only (the titles' and
  // author lines' left out): the rows of the same search again.
  void set_selection(HitSelection selection);
  HitSelection selection() const { return selection_; }
  // Reorders the rows; the view keeps its place at the top.
  void sort_rows(ConcordanceOrder order);
  ConcordanceOrder order() const { return concordance_ ? concordance_->order() : ConcordanceOrder::kTextOrder; }
  Concordance* concordance() { return concordance_.get(); }
  const DirBase* catalogue() const { return catalogue_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Names {
    QString title;
    LineAttribution attribution;
  };
  const Names& names_of(const TLine* line) const;

  void make_concordance();

  const DirBase* catalogue_ = nullptr;
  std::vector<TLine*> lines_;
  std::u16string term_;
  std::vector<std::u16string> forms_;
  uint8_t search_reading_ = 0;
  SpanFinder finder_;
  std::shared_ptr<const HitFinder> query_finder_;
  HitSelection selection_ = HitSelection::kAll;
  // Counts the body hits without reading the texts, once there is one.
  KeptSearchableTextStore store_;
  std::unique_ptr<Concordance> concordance_;
  mutable std::unordered_map<const TLine*, Names> names_;
};

}  // namespace corvel
