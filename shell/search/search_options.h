#pragma once
// The choices beside the search kind in the tool bar that change what a
// full-text search finds: 異體字通檢 (the variant forms of the term's
// characters too) and the reading of the variant sites searched (修訂用字,
// the index's; 底本用字; 兩讀). The variant forms are searched in the
// revised reading, so the reading choice rests while they are chosen.
// While 相似檢索 is the kind, these give way to how many characters may
// differ and whether one put in or left out counts (含增刪). The widget
// only shows and edits FullTextOptions; the search controller does the
// work.
#include <QWidget>

#include "shell/search/search_controller.h"

class QCheckBox;
class QComboBox;

namespace corvel {

class SearchOptionsBar : public QWidget {
  Q_OBJECT

 public:
  explicit SearchOptionsBar(QWidget* parent = nullptr);

  FullTextOptions options() const;
  void set_options(const FullTextOptions& options);
  QCheckBox* variant_chars_box() const { return variant_chars_; }
  QComboBox* reading_box() const { return reading_; }
  QComboBox* differences_box() const { return differences_; }
  QCheckBox* indels_box() const { return indels_; }
  // The kind chosen in the kind combo: the choices that go with it show.
  void set_kind(int kind);

 signals:
  // The user changed a choice.
  void optionsChanged();

 private:
  QCheckBox* variant_chars_ = nullptr;
  QComboBox* reading_ = nullptr;
  QComboBox* differences_ = nullptr;  // 自動, 0 .. 3
  QCheckBox* indels_ = nullptr;
};

}  // namespace corvel
