#include "shell/search/search_options.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace corvel {

SearchOptionsBar::SearchOptionsBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchOptions"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 0);
  variant_chars_ = new QCheckBox(QStringLiteral("異體字通檢"), this);
  variant_chars_->setObjectName(QStringLiteral("variantChars"));
  variant_chars_->setToolTip(QStringLiteral("全文檢索兼查各字的異體（Unihan 的 Z、語義、專義異體）"));
  variant_chars_->setStatusTip(variant_chars_->toolTip());
  layout->addWidget(variant_chars_);
  connect(variant_chars_, &QCheckBox::toggled, this, &SearchOptionsBar::optionsChanged);
}

FullTextOptions SearchOptionsBar::options() const {
  FullTextOptions o;
  o.variant_chars = variant_chars_->isChecked();
  return o;
}

void SearchOptionsBar::set_options(const FullTextOptions& o) {
  const QSignalBlocker quiet(variant_chars_);
  variant_chars_->setChecked(o.variant_chars);
}

}  // namespace corvel
