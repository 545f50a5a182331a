/*
 * Shows one line of text beside a button and stays hidden until show_narrowing is called. The
 * button just emits clear_requested; the bar stays up until hide_narrowing is called.
 */
#include "shell/stats/narrowing_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace corvel {

NarrowingBar::NarrowingBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("narrowing_bar"));
  setAccessibleName(QStringLiteral("篩選"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::AlternateBase);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 2, 2, 2);
  text_ = new QLabel(this);
  // Plain format keeps characters such as < and & in the label from being read as markup.
  text_->setTextFormat(Qt::PlainText);
  layout->addWidget(text_, 1);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("clear_narrowing_bar"));
  clear_->setText(QStringLiteral("清除篩選"));
  clear_->setToolTip(QStringLiteral("列出全部檢索結果"));
  layout->addWidget(clear_);
  connect(clear_, &QToolButton::clicked, this, [this] { emit clear_requested(); });
  // An explicit hide keeps the bar from appearing along with its parent.
  hide();
}

void NarrowingBar::show_narrowing(const QString& label, int64_t texts, int64_t hits) {
  text_->setText(QStringLiteral("篩選：%1　%2篇，%3筆").arg(label).arg(texts).arg(hits));
  show();
}

void NarrowingBar::hide_narrowing() {
  text_->clear();
  hide();
}

}  // namespace corvel
