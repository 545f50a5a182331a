#pragma once
// The refusal of a 組合檢索 query, shown just under the search box: a caret
// under the place in the typed text and the reason beside it. The place
// is also selected in the box, so that the next key mends it. The tip stays
// until the text is edited or another search runs.
//
// Ownership: a child of the box's window; it follows the box while shown.
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;

namespace corvel {

class QueryErrorTip : public QWidget {
  Q_OBJECT

 public:
  explicit QueryErrorTip(QComboBox* box);

  // The typed text's place in code units (as the parser gives it) and the
  // length of what is wrong there.
  void show_error(int position, int length, const QString& message);
  void dismiss();
  const QString& message() const { return message_; }
  // Where the caret points, in the tip's coordinates: under the box's
  // character at the error's place.
  int caret_x() const { return caret_x_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QPointer<QComboBox> box_;
  QString message_;
  int caret_in_box_ = 0;  // the caret's x in the box's coordinates
  int caret_x_ = 0;
};

}  // namespace corvel
