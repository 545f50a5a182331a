#pragma once
// The docked bars of the main frame and the tab controls inside them, as
// thin classes over Qt's dock and tab widgets. A bar can be closed (its
// close button hides it), floated and docked on any side.
#include <QDockWidget>
#include <QSize>
#include <QTabWidget>

namespace corvel {

class CCoolBar : public QDockWidget {
  Q_OBJECT

 public:
  // The initial size is what the bar asks for in each state until it is
  // resized there.
  CCoolBar(const QString& title, int id, QSize initial_size, QWidget* parent);
  int id() const { return id_; }
  // The size the bar last had in its current state (docked along the top
  // or bottom, along the left or right, or floating).
  QSize sizeHint() const override;

  // The sizes the bar keeps for its three states (the settings file stores
  // them); a resize in a state updates that state's size. "Horizontal" is
  // docked along the top or bottom edge, "vertical" along the left or right.
  struct StateSizes {
    QSize horizontal, vertical, floating;
    bool operator==(const StateSizes&) const = default;
  };
  const StateSizes& sizes() const { return sizes_; }
  void set_sizes(const StateSizes& sizes) { sizes_ = sizes; }
  enum class DockState { kHorizontal, kVertical, kFloating };
  DockState dock_state() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int id_;
  StateSizes sizes_;
};

// A page container with the tab strip along its bottom edge.
class CCoolTabCtrl : public QTabWidget {
  Q_OBJECT

 public:
  CCoolTabCtrl(int id, QWidget* parent);
  int id() const { return id_; }

  // Adds a page and returns its index.
  int add_page(QWidget* page, const QString& caption);
  // Shows page index (hiding the one shown before). An index out of range
  // changes nothing.
  virtual void activate_page(int index);
  int active_index() const { return currentIndex(); }

 private:
  int id_;
};

// The list bar's tab control: activating another page lets the frame
// rewrite status pane 2.
class TMainTab : public CCoolTabCtrl {
  Q_OBJECT

 public:
  TMainTab(int id, QWidget* parent);

 signals:
  // After the strip has switched pages, only when the index really changed.
  void active_page_changed(int index);
};

}  // namespace corvel
