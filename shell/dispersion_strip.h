#pragma once
// The dispersion strip beside the reading pane's scroll bar: one tick for
// each hit of the text on screen at its height in the text (the current
// hit drawn stronger), and the part of the text in view marked, so a
// glance shows where the hits fall; a click jumps to the hit nearest to
// it. Painted with the pane's palette (light and dark alike).
//
// The strip stands at the right of the pane, beside its scroll bar (the
// caller lays it out there, see place_beside); it reads the hits' display
// positions and the current hit when it paints, and paints again whenever
// the text, its layout or the scroll position changes.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QTextEdit;

namespace corvel {

class DispersionStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 12;

  // positions(): the hits' character positions in the pane's document
  // (negative: not placed); current(): the current hit's index, -1 for
  // none; jump(i): go to hit i.
  DispersionStrip(QTextEdit& pane, std::function<std::vector<int32_t>()> positions, std::function<int()> current,
                  std::function<void(uint32_t)> jump, QWidget* parent = nullptr);
  // Puts the strip at the right of the pane in the box layout that holds
  // the pane (its parent's); false, leaving it hidden, when there is none.
  bool place_beside();

  // Where each hit's tick is, in strip coordinates (-1: not placed).
  std::vector<int> tick_rows() const;
  // The hit a click at this height goes to; -1 when there is none.
  int hit_at(int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTextEdit& pane_;
  std::function<std::vector<int32_t>()> positions_;
  std::function<int()> current_;
  std::function<void(uint32_t)> jump_;
};

}  // namespace corvel
