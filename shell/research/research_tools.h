#pragma once
// The research tools of the main window, wired beside its specified
// commands: the hits-in-context page of the list bar, F3 and F4 across the
// texts of a full-text result, and the menu that reaches them. The window
// calls the few entry points below when its own events happen; everything
// else lives in the plain classes (Concordance, ResultStepper) and in the
// tools' own widgets.
//
// Ownership: created by the host after its panes, as a child of the host's
// window; the widgets it adds to the host's bars belong to those bars.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "shell/research/find_bar.h"
#include "shell/research/kwic_page.h"
#include "shell/research/places_controller.h"
#include "shell/research/result_stepper.h"

class QAction;
class QMenu;

namespace corvel {

class KwicPage;
class ResearchHost;

class ResearchTools : public QObject {
  Q_OBJECT

 public:
  explicit ResearchTools(ResearchHost& host);
  ~ResearchTools() override;

  // Adds the tools' pop-up ("研讀(&R)") before the help menu, with entries
  // for the window's own F3 and F4 actions, and printing to the file menu.
  void add_menus(QAction* next_hit, QAction* previous_hit);
  // A search has shown its results: the hits in context and the stepping
  // take the full-text result, or forget the last one for another kind.
  void results_shown();

  // The frame is about to show a part (history).
  void before_render() { places_->before_render(); }

  // F3 and F4 (commands 41020 and 41021).
  bool can_next_hit() const { return stepper_.can_next(); }
  bool can_previous_hit() const { return stepper_.can_previous(); }
  void next_hit();
  void previous_hit();

  KwicPage* kwic_page() const { return kwic_; }
  FindBar* find_bar() const { return find_bar_; }
  PlacesController& places() { return *places_; }
  // The selection on screen followed by its citation, as Ctrl+Shift+C puts
  // it on the clipboard; "" without a selection.
  QString selection_with_citation() const;
  QAction* action(const QString& name) const;
  // Adds entries to the reading pane's pop-up menu after the tools' own,
  // each time it opens (the menu is made afresh then).
  void add_popup_entries(std::function<void(QMenu&)> add) { popup_additions_.push_back(std::move(add)); }

 private:
  void show_kwic_page();
  void toggle_kwic_place();
  void open_find_bar();
  void back() { places_->back(); }
  void forward() { places_->forward(); }
  void add_bookmark() { places_->add_bookmark(); }
  void show_bookmarks();
  void copy_with_citation();
  void export_results();
  void export_kwic();
  void print_part();
  void export_pdf();
  bool write_export(const QString& caption, bool kwic);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void open_hit(int line, unsigned hit);
  void note(const QString& text);
  void after_step(ResultStepper::Move move);
  QAction* add_action(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                      void (ResearchTools::*slot)());

  ResearchHost& host_;
  ResultStepper stepper_;
  QPointer<KwicPage> kwic_;
  QPointer<FindBar> find_bar_;
  PlacesController* places_ = nullptr;  // a child of the frame
  QString typed_term_;  // the term of the last full-text result, as typed
  std::vector<std::function<void(QMenu&)>> popup_additions_;  // add_popup_entries's
};

}  // namespace corvel
