#pragma once
// Where the hits of a search fall, wired into the main window beside the
// search bar's own results: the 統計 page of the catalogue bar, the
// narrowing bar above the result grid, the hit counts beside the tree's
// items and the dispersion strip beside the reading pane. The window calls
// the few entry points below when its own events happen; the work is done
// by SearchStatistics and the widgets.
//
// Ownership: created by the host after its panes, as a child of the host's
// window; the widgets it adds to the host's bars, the grid's page, the
// tree and the text view belong to them.
#include <QObject>
#include <QPointer>
#include <string>

#include "shell/stats/search_statistics.h"

namespace corvel {

class DispersionStrip;
class NarrowingBar;
class ResearchHost;
class StatisticsPage;

class StatisticsTools : public QObject {
  Q_OBJECT

 public:
  explicit StatisticsTools(ResearchHost& host);
  ~StatisticsTools() override;

  // The corpus is open (or gone): the statistics take its catalogues. Their
  // groups are made when the reader first types a term, or at the first
  // result if none was typed: start-up does not wait for them.
  void catalogue_opened();
  // A search has shown its results (a new result, or the same one
  // narrowed).
  void results_shown();

  SearchStatistics& statistics() { return statistics_; }
  StatisticsPage* page() const;
  NarrowingBar* narrowing_bar() const;
  DispersionStrip* strip() const;
  int page_index() const { return page_index_; }

  // The narrowing picked now, applied to the result grid, the hits in
  // context and F3/F4.
  void apply_narrowing();

 private:
  void on_picks(FacetKind kind, const std::vector<uint32_t>& groups);
  void on_bar(uint32_t group, bool add);
  void clear_narrowing();
  void export_statistics(bool csv);
  void adopt_catalogues();

  ResearchHost& host_;
  SearchStatistics statistics_;
  QPointer<StatisticsPage> page_;
  QPointer<NarrowingBar> bar_;
  QPointer<DispersionStrip> strip_;
  int page_index_ = -1;
  unsigned serial_ = 0;
  std::u16string typed_;  // the term of the result shown, as typed
  const void* catalogue_ = nullptr;
  QMetaObject::Connection prepare_on_typing_;
};

}  // namespace corvel
