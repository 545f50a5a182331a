#pragma once
// The live display choices of the View menu: how variant readings are
// shown (both readings, the base text's only, the revised only). The choice
// is held here, applied to the reading pane at once and kept for every part
// shown after it.
#include <QObject>

#include "text/markup_formatter.h"

class QAction;
class QActionGroup;
class QMenu;

namespace corvel {

class CFShowPane;
class ReadingZoom;

class DisplayMenu : public QObject {
  Q_OBJECT

 public:
  // Appends the choices to view_menu; the pane is the one they apply to.
  DisplayMenu(QMenu& view_menu, CFShowPane& pane, QObject* parent);

  VariantChoice variant_choice() const { return variant_choice_; }
  // Chooses as the menu does: the pane shows the part on screen again.
  void set_variant_choice(VariantChoice choice);
  QAction* variant_action(VariantChoice choice) const;
  // Lists the zoom's commands in the View menu too.
  void AddZoomActions(ReadingZoom& zoom);

 private:
  QMenu& view_menu_;
  CFShowPane& pane_;
  VariantChoice variant_choice_ = VariantChoice::kBoth;
  QActionGroup* variant_group_ = nullptr;
  QAction* variant_actions_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace corvel
