#pragma once
// The live display choices of the View menu: how variant readings are
// shown (both readings, the base text's only, the revised only), and in
// which script the pane, the grids and the tree show their text (顯示簡體:
// as stored, traditional, simplified). A choice is applied at once and kept
// for every part shown after it.
#include <QObject>
#include <functional>

#include "shell/script_choice.h"

#include "text/markup_formatter.h"

class QAction;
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
  ScriptChoice script_choice() const { return display_script(); }
  // Chooses as the menu does: the pane shows the part again and the grids
  // and the tree redraw.
  void set_script_choice(ScriptChoice choice);
  QAction* script_action(ScriptChoice choice) const;
  // Called after the script changes, to redraw the grids and the tree.
  void set_browsing_refresh(std::function<void()> refresh) { refresh_browsing_ = std::move(refresh); }

  // Lists the zoom's commands in the View menu too.
  void add_zoom_actions(ReadingZoom& zoom);

 private:
  QMenu& view_menu_;
  CFShowPane& pane_;
  VariantChoice variant_choice_ = VariantChoice::kBoth;
  QAction* variant_actions_[3] = {nullptr, nullptr, nullptr};
  QAction* script_actions_[3] = {nullptr, nullptr, nullptr};
  std::function<void()> refresh_browsing_;
};

}  // namespace corvel
