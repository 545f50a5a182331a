#pragma once
// The find bar over the reading pane (Ctrl+F): every match of the typed
// string in the text on screen is highlighted as it is typed, the current
// one in a colour of its own and selected; Enter and Shift+Enter step
// forwards and backwards, Escape closes the bar; "n / m" tells where the
// current match is. The matching is PageFind's.
//
// Ownership: a child of the view that holds the pane; it points at the
// pane, which lives as long as that view.
#include <QPointer>
#include <QWidget>

#include "corpus/catalogue/page_find.h"

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

namespace corvel {

class FindBar : public QWidget {
  Q_OBJECT

 public:
  FindBar(QTextEdit* pane, QWidget* parent);

  // Shows the bar with its field focused and its text selected.
  void open();
  // Hides the bar and takes its highlights off the pane.
  void close_bar();
  QLineEdit* field() const { return field_; }
  QString position_text() const;
  const PageFind& find() const { return find_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void text_on_screen_changed();
  void query_edited(const QString& text);
  void step(bool forward);
  void show_matches(bool select_current);

  QPointer<QTextEdit> pane_;
  PageFind find_;
  QLineEdit* field_;
  QLabel* count_;
  bool refresh_pending_ = false;
};

}  // namespace corvel
