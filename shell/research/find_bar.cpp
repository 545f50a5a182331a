#include "shell/research/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace corvel {
namespace {

std::u16string u16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Only the matches near the screen are drawn when there are very many (a
// common character in a long part): the pane's extra selections are
// redrawn as a whole on every change, and thousands cost more than a
// keystroke may take.
constexpr int kDrawnAround = 2000;

}  // namespace

FindBar::FindBar(QTextEdit* pane, QWidget* parent) : QWidget(parent), pane_(pane) {
  setObjectName(QStringLiteral("findBar"));
  auto* label = new QLabel(QStringLiteral("查找(&F)："), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("findField"));
  field_->setAccessibleName(QStringLiteral("在本篇中查找"));
  field_->setClearButtonEnabled(true);
  label->setBuddy(field_);
  count_ = new QLabel(QStringLiteral("0 / 0"), this);
  count_->setObjectName(QStringLiteral("findCount"));
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
  auto button = [this](const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    return b;
  };
  QToolButton* up = button(QStringLiteral("▲"), QStringLiteral("上一處 (Shift+Enter)"));
  QToolButton* down = button(QStringLiteral("▼"), QStringLiteral("下一處 (Enter)"));
  QToolButton* close = button(QStringLiteral("✕"), QStringLiteral("關閉 (Esc)"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(label);
  layout->addWidget(field_, 1);
  layout->addWidget(count_);
  layout->addWidget(up);
  layout->addWidget(down);
  layout->addWidget(close);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textEdited, this, &FindBar::query_edited);
  connect(up, &QToolButton::clicked, this, [this] { step(false); });
  connect(down, &QToolButton::clicked, this, [this] { step(true); });
  connect(close, &QToolButton::clicked, this, &FindBar::close_bar);
  // Another part, or a note opened in place: the matches are found again
  // once the pane has its new text.
  if (pane_) connect(pane_, &QTextEdit::textChanged, this, [this] {
      if (!isVisible() || refresh_pending_) return;
      refresh_pending_ = true;
      QTimer::singleShot(0, this, &FindBar::text_on_screen_changed);
    });
  hide();
}

void FindBar::open() {
  show();
  text_on_screen_changed();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FindBar::close_bar() {
  hide();
  if (pane_) {
    pane_->setExtraSelections({});
    pane_->setFocus(Qt::OtherFocusReason);
  }
}

QString FindBar::position_text() const { return count_->text(); }

void FindBar::text_on_screen_changed() {
  refresh_pending_ = false;
  if (!pane_) return;
  QTextDocument* document = pane_->document();
  // Qt lays a long text out piecemeal after it is shown; highlighting the
  // matches far down would finish that inside a keystroke. It is done here,
  // once per text, instead.
  document->documentLayout()->blockBoundingRect(document->lastBlock());
  find_.set_text(u16(document->toPlainText()), static_cast<size_t>(pane_->textCursor().selectionStart()));
  find_.set_query(u16(field_->text()));
  show_matches(false);
}

void FindBar::query_edited(const QString& text) {
  find_.set_query(u16(text));
  show_matches(true);
}

void FindBar::step(bool forward) {
  if (forward) {
    find_.next();
  } else {
    find_.previous();
  }
  show_matches(true);
}

void FindBar::show_matches(bool select_current) {
  count_->setText(QString::fromUtf16(find_.position_text().data(), static_cast<qsizetype>(find_.position_text().size())));
  if (!pane_) return;
  const auto& matches = find_.matches();
  const int current = find_.current();
  const int length = static_cast<int>(find_.length());
  QList<QTextEdit::ExtraSelection> marks;
  QTextCharFormat other, here;
  // Yellow and orange grounds with black text, whatever the palette.
  other.setBackground(QColor(0xff, 0xee, 0x70));
  here.setBackground(QColor(0xff, 0x96, 0x32));
  other.setForeground(QColor(Qt::black));
  here.setForeground(QColor(Qt::black));
  const int first = std::max(0, current - kDrawnAround), last = std::min<int>(static_cast<int>(matches.size()), current + kDrawnAround);
  marks.reserve(last - first);
  QTextCursor cursor(pane_->document());
  for (int i = first; i < last; ++i) {
    cursor.setPosition(static_cast<int>(matches[static_cast<size_t>(i)]));
    cursor.setPosition(static_cast<int>(matches[static_cast<size_t>(i)]) + length, QTextCursor::KeepAnchor);
    marks.push_back({cursor, i == current ? here : other});
  }
  pane_->setExtraSelections(marks);
  if (current >= 0 && select_current) {
    QTextCursor at(pane_->document());
    at.setPosition(static_cast<int>(matches[static_cast<size_t>(current)]));
    at.setPosition(static_cast<int>(matches[static_cast<size_t>(current)]) + length, QTextCursor::KeepAnchor);
    pane_->setTextCursor(at);
    pane_->ensureCursorVisible();
  }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      step(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      close_bar();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace corvel
