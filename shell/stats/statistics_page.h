#pragma once
// The 統計 page: where the hits of the search on screen fall. On top the
// bar chart of hits per million characters by dynasty, below it one list
// per facet (朝代, 叢書 as the catalogue tree, 著者, 體裁, 詞牌曲牌) with
// each group's texts, hits, rate per million characters and characters,
// and the exports of the statistics. Selecting groups in a list (several
// with Ctrl or Shift) picks them for the narrowing of the result; the
// lists of different facets pick together.
//
// The page only shows: it is given a SearchStatistics to show and says what
// was picked or asked for through its signals.
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "corpus/facets/facet_kinds.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace corvel {

class DynastyChart;
class SearchStatistics;

class StatisticsPage : public QWidget {
  Q_OBJECT

 public:
  explicit StatisticsPage(QWidget* parent = nullptr);

  // Shows the statistics of a new result (or none) under its caption.
  void show_statistics(const SearchStatistics& statistics, const QString& caption);
  // Marks the picked groups again (after a pick elsewhere or a clear).
  void show_picks(const SearchStatistics& statistics);

  DynastyChart* chart() const { return chart_; }
  QTabWidget* facet_tabs() const { return tabs_; }
  QTreeWidget* facet_list(FacetKind kind) const { return lists_[facet_slot(kind)]; }
  QLabel* caption() const { return caption_; }
  QLabel* note() const { return note_; }

 signals:
  // The groups now selected in one facet's list.
  void picks_changed(corvel::FacetKind kind, const std::vector<uint32_t>& groups);
  void bar_clicked(uint32_t group, bool add);
  void export_requested(bool csv);
  void clear_requested();

 private:
  void fill_list(FacetKind kind);
  void on_selection(FacetKind kind);
  void apply_picks(FacetKind kind);

  const SearchStatistics* statistics_ = nullptr;
  QLabel* caption_;
  QLabel* note_;
  DynastyChart* chart_;
  QTabWidget* tabs_;
  std::array<QTreeWidget*, kFacetKindCount> lists_{};
  std::array<bool, kFacetKindCount> filled_{};
  QPushButton* clear_;
  bool filling_ = false;
};

}  // namespace corvel
