#pragma once
// What the research tools (ResearchTools, PlacesController) ask of the
// window that holds them. The main frame implements it; the tools never
// see the frame itself, so they can be built and tested beside any window
// that offers these few things.
//
// Ownership: the host outlives the tools. Pages handed to add_list_page and
// add_catalogue_page belong to the host's bars from then on.
#include <QString>

#include "shell/navigation_model.h"

class QMainWindow;
class QWidget;

namespace corvel {

class BrowsePanels;
class CFShowPane;
class DirBase;

class ResearchHost {
 public:
  // The top-level window: the parent of dialogs, the owner of the tools'
  // actions and menus.
  virtual QMainWindow& window() = 0;
  virtual NavigationModel& navigation() = 0;
  // The catalogue on screen; null before a corpus is open.
  virtual DirBase* current_catalogue() const = 0;
  // The reading pane of the text view.
  virtual CFShowPane& reading_pane() = 0;
  // The tree, the grids and the search bar.
  virtual BrowsePanels& browse() = 0;

  // Adds a page to the list bar (right) or the catalogue bar (left) and
  // returns its tab index.
  virtual int add_list_page(QWidget* page, const QString& caption) = 0;
  virtual int add_catalogue_page(QWidget* page, const QString& caption) = 0;
  // Shows the bar holding the page (if it was closed) and activates the page.
  virtual void show_page(QWidget* page) = 0;

  // The hits-in-context page: the host places it, in a panel along the
  // bottom of the window or in the central area in place of the text, as
  // the reader chose (concordance_in_centre), and owns it from then on.
  virtual void set_concordance_page(QWidget* page) = 0;
  virtual bool concordance_in_centre() const = 0;
  virtual void set_concordance_in_centre(bool in_centre) = 0;
  // Brings the page into view, the keyboard on it.
  virtual void show_concordance() = 0;
  // A hit of the page was opened: the text is brought into view (in the
  // central area it takes the page's place again).
  virtual void show_text() = 0;

  // Opens a part as the tree does (no hits), and a catalogue line as the
  // given list opens it.
  virtual void show_part(int text, int part) = 0;
  virtual void select_line(NavigationModel::ListKind kind, int directory, int line) = 0;
  // The commands' enabled states may have changed.
  virtual void update_command_ui() = 0;
  // A short note in the status bar for the given time.
  virtual void show_note(const QString& text, int milliseconds) = 0;

 protected:
  ~ResearchHost() = default;
};

}  // namespace corvel
