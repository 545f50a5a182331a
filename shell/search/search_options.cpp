#include "shell/search/search_options.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

namespace corvel {

SearchOptionsBar::SearchOptionsBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("searchOptions"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // The caption is short for the crowded tool bar; the tip and the name
  // give the option whole.
  variant_chars_ = new QCheckBox(QStringLiteral("異體"), this);
  variant_chars_->setObjectName(QStringLiteral("variantChars"));
  variant_chars_->setToolTip(QStringLiteral("異體字通檢：全文檢索兼查各字的異體（Unihan 的 Z、語義、專義異體）"));
  variant_chars_->setAccessibleName(QStringLiteral("異體字通檢"));
  variant_chars_->setStatusTip(variant_chars_->toolTip());
  layout->addWidget(variant_chars_);
  reading_ = new QComboBox(this);
  reading_->setObjectName(QStringLiteral("searchReading"));
  // Short captions: the tool bar also holds the term combo.
  reading_->addItem(QStringLiteral("修訂"));
  reading_->addItem(QStringLiteral("底本"));
  reading_->addItem(QStringLiteral("兩讀"));
  reading_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  reading_->setToolTip(QStringLiteral("異文處檢索修訂用字（默認）、底本用字，或兩讀皆檢"));
  reading_->setStatusTip(reading_->toolTip());
  reading_->setAccessibleName(QStringLiteral("異文檢索"));
  layout->addWidget(reading_);
  connect(variant_chars_, &QCheckBox::toggled, this, [this](bool on) {
    reading_->setEnabled(!on);
    emit optionsChanged();
  });
  connect(reading_, &QComboBox::currentIndexChanged, this, &SearchOptionsBar::optionsChanged);
}

FullTextOptions SearchOptionsBar::options() const {
  FullTextOptions o;
  o.variant_chars = variant_chars_->isChecked();
  o.reading = static_cast<SearchReading>(std::clamp(reading_->currentIndex(), 0, 2));
  return o;
}

void SearchOptionsBar::set_options(const FullTextOptions& o) {
  const QSignalBlocker quiet(variant_chars_), quiet_reading(reading_);
  variant_chars_->setChecked(o.variant_chars);
  reading_->setCurrentIndex(static_cast<int>(o.reading));
  reading_->setEnabled(!o.variant_chars);
}

}  // namespace corvel
