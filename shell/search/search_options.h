#pragma once
// The choices beside the search kind in the tool bar that change what a
// full-text search finds: 異體字通檢 (the variant forms of the term's
// characters too). The widget only shows and edits FullTextOptions; the
// search controller does the work.
#include <QWidget>

#include "shell/search/search_controller.h"

class QCheckBox;

namespace corvel {

class SearchOptionsBar : public QWidget {
  Q_OBJECT

 public:
  explicit SearchOptionsBar(QWidget* parent = nullptr);

  FullTextOptions options() const;
  void set_options(const FullTextOptions& options);
  QCheckBox* variant_chars_box() const { return variant_chars_; }

 signals:
  // The user changed a choice.
  void optionsChanged();

 private:
  QCheckBox* variant_chars_ = nullptr;
};

}  // namespace corvel
