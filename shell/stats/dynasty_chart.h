#pragma once
// The bar chart of the 統計 page: hits per million characters by dynasty,
// the dynasties in the author table's order, each bar's raw counts in its
// tool tip. Painted with the widget's palette, so it follows the desktop's
// light or dark colours. A click on a bar picks that dynasty (Ctrl+click
// adds it), as a click in the dynasty list does.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace corvel {

struct ChartBar {
  QString name;
  int64_t texts = 0;
  int64_t hits = 0;
  uint64_t characters = 0;
  double per_million = 0;  // the bar's height; NaN: unknown (the bars then show hits)
  bool picked = false;
  uint32_t group = 0;      // what a click names
};

class DynastyChart : public QWidget {
  Q_OBJECT

 public:
  explicit DynastyChart(QWidget* parent = nullptr);
  // rates: whether the bars are rates (otherwise hits).
  void set_bars(std::vector<ChartBar> bars, bool rates);
  const std::vector<ChartBar>& bars() const { return bars_; }
  // The bar under a point, -1 for none; where bar i is drawn.
  int bar_at(QPoint point) const;
  QRect bar_rect(int i) const;
  // The tool tip of bar i: its name and raw counts.
  QString bar_tip(int i) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void bar_clicked(uint32_t group, bool add);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double value(const ChartBar& b) const;
  QRect plot_rect() const;
  int label_rows() const;

  std::vector<ChartBar> bars_;
  bool rates_ = true;
};

}  // namespace corvel
