#pragma once
// The bar above the result grid while a result is narrowed to groups of
// its statistics: what is kept ("篩選：唐、宋 · 詩") with its texts and
// hits, and a button that lists the whole result again. Hidden otherwise.
#include <QFrame>
#include <cstdint>

class QLabel;
class QToolButton;

namespace corvel {

class NarrowingBar : public QFrame {
  Q_OBJECT

 public:
  explicit NarrowingBar(QWidget* parent = nullptr);
  void show_narrowing(const QString& label, int64_t texts, int64_t hits);
  void hide_narrowing();
  QLabel* text() const { return text_; }
  QToolButton* clear_button() const { return clear_; }

 signals:
  void clear_requested();

 private:
  QLabel* text_;
  QToolButton* clear_;
};

}  // namespace corvel
