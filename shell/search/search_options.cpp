/*
 * Lays out the tool bar's search choices, converts them to and from FullTextOptions, and swaps the
 * visible ones with the search kind. The widgets hold the only state: options() reads them on
 * demand and set_options() writes them. A user's change goes out as optionsChanged, which carries
 * no values, so a listener calls options() to learn them.
 */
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
  // The reading combo is only disabled, so its index survives and returns when the box is
  // unticked. That happens before the signal goes out, so listeners see the row already settled.
  connect(variant_chars_, &QCheckBox::toggled, this, [this](bool on) {
    reading_->setEnabled(!on);
    emit optionsChanged();
  });
  // Connected after the items are added, because the first addItem moves the index from -1 to 0
  // and would otherwise signal a change.
  connect(reading_, &QComboBox::currentIndexChanged, this, &SearchOptionsBar::optionsChanged);
  differences_ = new QComboBox(this);
  differences_->setObjectName(QStringLiteral("similarDifferences"));
  differences_->setAccessibleName(QStringLiteral("容許不同的字數"));
  // The order is the encoding: options() takes the index minus one as the number of differences,
  // so the automatic entry must stay first.
  differences_->addItems({QStringLiteral("差異：自動"), QStringLiteral("差異：0"), QStringLiteral("差異：1"),
                          QStringLiteral("差異：2"), QStringLiteral("差異：3")});
  differences_->setToolTip(QStringLiteral("相似檢索容許幾個字不同（自動：11字以內1個，12字起2個）"));
  layout->addWidget(differences_);
  indels_ = new QCheckBox(QStringLiteral("含增刪"), this);
  indels_->setObjectName(QStringLiteral("similarIndels"));
  indels_->setToolTip(QStringLiteral("多一字或少一字也算一處不同"));
  layout->addWidget(indels_);
  connect(differences_, &QComboBox::currentIndexChanged, this, &SearchOptionsBar::optionsChanged);
  connect(indels_, &QCheckBox::toggled, this, &SearchOptionsBar::optionsChanged);
  set_kind(kFullTextSearch);
}

// Changes visibility alone. Hidden widgets keep their values, and options() still reports them.
void SearchOptionsBar::set_kind(int kind) {
  const bool similar = kind == kSimilarSearch;
  differences_->setVisible(similar);
  indels_->setVisible(similar);
  variant_chars_->setVisible(!similar);
  reading_->setVisible(!similar);
}

FullTextOptions SearchOptionsBar::options() const {
  FullTextOptions o;
  o.variant_chars = variant_chars_->isChecked();
  // The combo order must match SearchReading's values. An index of -1, meaning no selection,
  // becomes 0.
  o.reading = static_cast<SearchReading>(std::clamp(reading_->currentIndex(), 0, 2));
  // Index 0 gives -1 (automatic) and index 4 gives 3.
  o.max_differences = differences_->currentIndex() - 1;
  o.indels = indels_->isChecked();
  return o;
}

void SearchOptionsBar::set_options(const FullTextOptions& o) {
  // Keeps a programmatic update from going out as optionsChanged. It also silences the toggled
  // handler, so the reading combo's enabled state is set by hand below.
  const QSignalBlocker quiet(variant_chars_), quiet_reading(reading_), quiet_differences(differences_),
      quiet_indels(indels_);
  variant_chars_->setChecked(o.variant_chars);
  reading_->setCurrentIndex(static_cast<int>(o.reading));
  reading_->setEnabled(!o.variant_chars);
  // Inverse of options(): -1 selects entry 0, while a value above 3, say 7, is shown as 3.
  differences_->setCurrentIndex(std::clamp(o.max_differences + 1, 0, 4));
  indels_->setChecked(o.indels);
}

}  // namespace corvel
