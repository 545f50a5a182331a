#pragma once
// The reading pane's zoom: the one owner of the zoom state, a percentage of
// the title, body and note fonts' sizes (100: the fonts as set). Ctrl+plus,
// Ctrl+minus and Ctrl+0 and Ctrl+wheel over the pane change it. It lasts
// for the session: the settings file has a fixed set of records and keeps
// the fonts' own sizes, which the font dialog changes for good.
#include <QObject>

class QAction;
class QWidget;

namespace corvel {

class CFShowPane;

inline constexpr int kZoomMinimum = 50;
inline constexpr int kZoomMaximum = 300;
inline constexpr int kZoomStep = 10;

class ReadingZoom : public QObject {
  Q_OBJECT

 public:
  // The shortcuts act anywhere in window; the wheel over the pane.
  ReadingZoom(QWidget& window, CFShowPane& pane, QObject* parent);

  int percent() const { return percent_; }
  // Clamped to kZoomMinimum..kZoomMaximum; the part on screen is shown
  // again at the same line.
  void set_percent(int percent);
  void zoom_in() { set_percent(percent_ + kZoomStep); }
  void zoom_out() { set_percent(percent_ - kZoomStep); }
  void reset() { set_percent(100); }

  QAction* zoom_in_action() const { return in_; }
  QAction* zoom_out_action() const { return out_; }
  QAction* reset_action() const { return reset_; }

 signals:
  void changed(int percent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CFShowPane& pane_;
  int percent_ = 100;
  QAction* in_ = nullptr;
  QAction* out_ = nullptr;
  QAction* reset_ = nullptr;
};

}  // namespace corvel
