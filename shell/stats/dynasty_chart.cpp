/*
 * Draws a row of vertical bars scaled to the largest value and maps mouse positions back to them.
 * set_bars replaces the data; painting, tool tips and clicks then work out their geometry afresh
 * from plot_rect, so they agree after a resize without stored positions. In rate mode value gives
 * the rate, otherwise the hits, and the same choice sets the scale, the heights and the printed
 * numbers. A click is reported through bar_clicked and changes nothing in the chart itself.
 */
#include "shell/stats/dynasty_chart.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace corvel {
namespace {

// The characters of a name stand one above the other under its bar; a
// long name keeps its first few.
constexpr int kLabelCharacters = 4;

QString grouped(uint64_t n) { return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)); }

}  // namespace

DynastyChart::DynastyChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dynasty_chart"));
  setAccessibleName(QStringLiteral("各朝代每百萬字筆數"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DynastyChart::set_bars(std::vector<ChartBar> bars, bool rates) {
  bars_ = std::move(bars);
  rates_ = rates;
  // The size hint depends on the number of bars and the longest name, so the layout has to ask
  // again; a repaint alone would keep the old height.
  updateGeometry();
  update();
}

double DynastyChart::value(const ChartBar& b) const {
  if (!rates_) return static_cast<double>(b.hits);
  // An unknown or infinite rate counts as 0, which keeps it out of the scale and the rounding to
  // pixels.
  return std::isfinite(b.per_million) ? b.per_million : 0.0;
}

int DynastyChart::label_rows() const {
  int rows = 1;
  for (const ChartBar& b : bars_) rows = std::max(rows, std::min<int>(static_cast<int>(b.name.size()), kLabelCharacters));
  return rows;
}

QSize DynastyChart::sizeHint() const {
  const int line = fontMetrics().height();
  // With a line height of 16, ten bars and two label rows, the width is max(200, 10 * 22 + 60) =
  // 280 and the height 16 * 3 + 150 = 198.
  return {std::max(200, static_cast<int>(bars_.size()) * (line + 6) + 60), line * (label_rows() + 1) + 150};
}

// The vertical policy is Fixed, so the height must match sizeHint; the width alone may shrink.
QSize DynastyChart::minimumSizeHint() const { return {120, sizeHint().height()}; }

QRect DynastyChart::plot_rect() const {
  const QFontMetrics m = fontMetrics();
  // Room for the scale on the left, one line above the bars for their
  // values, the stacked names below.
  const int left = m.horizontalAdvance(QStringLiteral("00000")) + 8;
  const int top = m.height() + 4;
  const int bottom = m.height() * label_rows() + 6;
  return rect().adjusted(left, top, -6, -bottom);
}

QRect DynastyChart::bar_rect(int i) const {
  if (i < 0 || i >= static_cast<int>(bars_.size())) return {};
  const QRect plot = plot_rect();
  double top_value = 0;
  for (const ChartBar& b : bars_) top_value = std::max(top_value, value(b));
  // Four bars in a plot 200 wide have slots of 50. Bar 1 starts 57 pixels in (50 + 7.5, cut to an
  // integer) and is 35 wide, which leaves a gap on both sides. With a top value of 12 and a plot
  // 100 high, a value of 3 stands 25 high.
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(bars_.size());
  const int x = plot.left() + static_cast<int>(slot * i + slot * 0.15);
  const int w = std::max(2, static_cast<int>(slot * 0.7));
  const double v = value(bars_[static_cast<size_t>(i)]);
  const int h = top_value > 0 ? static_cast<int>(std::round(v / top_value * plot.height())) : 0;
  // A bar with hits stays visible however small its share.
  const int shown = v > 0 ? std::max(h, 2) : 0;
  // QRect's bottom is the last row inside it, hence the + 1 to stand the bar on the plot's bottom
  // row. A value of 0 gives an empty rectangle whose x and width still hold; paintEvent centres
  // the name by them.
  return {x, plot.bottom() - shown + 1, w, shown};
}

int DynastyChart::bar_at(QPoint point) const {
  const QRect plot = plot_rect();
  // The widget's full height counts, so a bar of 0, the gaps and the names answer too. A plot
  // squeezed to no width has its right edge left of its left edge, so every point is rejected
  // before slot becomes a divisor.
  if (bars_.empty() || point.x() < plot.left() || point.x() > plot.right() || point.y() < 0 || point.y() > height())
    return -1;
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(bars_.size());
  const int i = static_cast<int>((point.x() - plot.left()) / slot);
  return i >= 0 && i < static_cast<int>(bars_.size()) ? i : -1;
}

QString DynastyChart::bar_tip(int i) const {
  if (i < 0 || i >= static_cast<int>(bars_.size())) return {};
  const ChartBar& b = bars_[static_cast<size_t>(i)];
  // One arg call with several strings fills the markers in a single pass, so a percent sign in the
  // name is not taken for a marker.
  QString tip = QStringLiteral("%1：%2筆，%3篇").arg(b.name, grouped(static_cast<uint64_t>(b.hits)),
                                                   grouped(static_cast<uint64_t>(b.texts)));
  if (std::isfinite(b.per_million)) {
    tip += QStringLiteral("\n每百萬字 %1筆（共 %2 字）")
               .arg(QString::number(b.per_million, 'f', 1), grouped(b.characters));
  }
  return tip;
}

void DynastyChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  p.fillRect(rect(), pal.color(QPalette::Base));
  const QRect plot = plot_rect();
  const QFontMetrics m = fontMetrics();
  double top_value = 0;
  for (const ChartBar& b : bars_) top_value = std::max(top_value, value(b));

  // The scale: the top value and zero, with a faint line at each quarter.
  const QColor grid = pal.color(QPalette::Mid);
  p.setPen(QPen(grid, 1, Qt::DotLine));
  for (int q = 1; q <= 4; ++q) {
    const int y = plot.bottom() - plot.height() * q / 4;
    p.drawLine(plot.left(), y, plot.right(), y);
  }
  p.setPen(pal.color(QPalette::Text));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  const QRect scale(0, plot.top() - m.height() / 2, plot.left() - 4, m.height());
  p.drawText(scale, Qt::AlignRight | Qt::AlignVCenter, QString::number(static_cast<qlonglong>(std::round(top_value))));
  p.drawText(QRect(0, plot.bottom() - m.height() / 2, plot.left() - 4, m.height()), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("0"));

  if (bars_.empty()) {
    p.setPen(pal.color(QPalette::PlaceholderText));
    p.drawText(plot, Qt::AlignCenter, QStringLiteral("檢索後顯示各朝代的頻率"));
    return;
  }
  const QColor fill = pal.color(QPalette::Highlight);
  const QColor picked = pal.color(QPalette::Link);
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const ChartBar& b = bars_[static_cast<size_t>(i)];
    const QRect r = bar_rect(i);
    if (!r.isEmpty()) {
      p.fillRect(r, b.picked ? picked : fill);
      p.setPen(pal.color(QPalette::Text));
      const QString shown = QString::number(static_cast<qlonglong>(std::round(value(b))));
      // A number too wide for its bar is left out rather than run into its neighbours: a bar 20
      // wide takes a text of up to 28.
      if (m.horizontalAdvance(shown) <= r.width() + 8)
        p.drawText(QRect(r.left() - 8, r.top() - m.height() - 1, r.width() + 16, m.height()), Qt::AlignCenter, shown);
    }
    // The name, one character under another.
    p.setPen(b.picked ? picked : pal.color(QPalette::Text));
    const int rows = std::min<int>(static_cast<int>(b.name.size()), kLabelCharacters);
    const int centre = r.left() + r.width() / 2;
    for (int k = 0; k < rows; ++k)
      p.drawText(QRect(centre - m.height(), plot.bottom() + 3 + k * m.height(), 2 * m.height(), m.height()),
                 Qt::AlignCenter, b.name.mid(k, 1));
  }
}

bool DynastyChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int i = bar_at(help->pos());
    if (i >= 0) QToolTip::showText(help->globalPos(), bar_tip(i), this, bar_rect(i));
    else QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

void DynastyChart::mousePressEvent(QMouseEvent* event) {
  const int i = bar_at(event->position().toPoint());
  // Other buttons and presses beside the bars get the base class's handling, which lets the event
  // pass on to the parent widget.
  if (event->button() != Qt::LeftButton || i < 0) return QWidget::mousePressEvent(event);
  // Sends the bar's group, not its index, since the bars need not cover every group.
  emit bar_clicked(bars_[static_cast<size_t>(i)].group, event->modifiers().testFlag(Qt::ControlModifier));
}

}  // namespace corvel
