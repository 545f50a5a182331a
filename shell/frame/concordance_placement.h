#pragma once
// Where the hits in context are read: in a panel along the bottom of the
// window, as wide as the window, or in the central area in place of the
// text and the scan (the reader's choice, kept in the settings file). In
// the central area the text comes back when a hit is opened or Escape is
// pressed; at the bottom the text stays in view beside the panel.
//
// Ownership: made by the main frame, a child of it; the bottom panel is one
// of the frame's docked bars; the page belongs to whichever holds it.
#include <QObject>
#include <QPointer>

class QMainWindow;
class QStackedWidget;
class QWidget;

namespace corvel {

class CCoolBar;

class ConcordancePlacement : public QObject {
  Q_OBJECT

 public:
  // centre: the stacked central widget whose first page is the text (and
  // the scan); the concordance page is stacked over it when placed there.
  ConcordancePlacement(QMainWindow& window, QStackedWidget& centre);

  // The page of the hits in context; it goes where in_centre() says.
  void set_page(QWidget* page);
  bool in_centre() const { return in_centre_; }
  // Moves the page (and shows it there when it was on screen).
  void set_in_centre(bool in_centre);
  // Brings the page into view where it is placed, the keyboard on it.
  void show_page();
  // The text again in the central area; nothing while the page is at the
  // bottom.
  void show_text();
  // True while the page can be seen.
  bool page_shown() const;
  CCoolBar* bottom_bar() const { return bar_; }
  QWidget* page() const { return page_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  QMainWindow& window_;
  QStackedWidget& centre_;
  CCoolBar* bar_ = nullptr;
  QPointer<QWidget> page_;
  bool in_centre_ = false;
  bool sized_ = false;  // the bottom panel got its first height
};

}  // namespace corvel
