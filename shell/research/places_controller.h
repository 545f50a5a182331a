#pragma once
// History and bookmarks in the window: records every part the reader
// leaves (with its scroll position) for Back and Forward (Alt+Left,
// Alt+Right, the mouse's side buttons), keeps the bookmarks page, opens the
// place the last session ended at, and writes the places file when a
// bookmark changes and when the window closes. The places themselves are
// ReadingPlaces'.
//
// Ownership: a child of the host's window; the bookmarks page belongs to
// the host's catalogue bar once added.
#include <QObject>
#include <QPointer>
#include <string>

#include "shell/research/bookmarks_page.h"
#include "shell/research/reading_places.h"

class QTextEdit;

namespace corvel {

class CFShowPane;
class ResearchHost;

class PlacesController : public QObject {
  Q_OBJECT

 public:
  explicit PlacesController(ResearchHost& host);

  // The frame is about to show a part: when it is another part than the
  // one on screen, the one on screen goes into the history.
  void before_render();

  bool can_back() const { return places_.history().can_back(); }
  bool can_forward() const { return places_.history().can_forward(); }
  void back();
  void forward();
  // Asks for an optional note and marks the place on screen.
  void add_bookmark();
  void open_bookmark(int index);
  void remove_bookmark(int index);
  void edit_note(int index);

  ReadingPlace current_place() const;
  ReadingPlaces& places() { return places_; }
  const std::string& path() const { return path_; }
  BookmarksPage* page() const { return page_; }
  // The line identifier shown at a position of the pane, "" when none.
  QString line_label_at(int position) const;
  CFShowPane& pane() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start();
  void go_to(const ReadingPlace& place);
  void save();
  void refresh_page();
  QTextEdit* text_edit() const;

  ResearchHost& host_;
  ReadingPlaces places_;
  std::string path_;
  ReadingPlace shown_;
  bool navigating_ = false;
  bool started_ = false;
  QPointer<BookmarksPage> page_;
};

}  // namespace corvel
