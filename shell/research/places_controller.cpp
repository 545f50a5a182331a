/*
 * Keeps a reader's places: bookmarks, the back and forward history, and the last place, restored
 * at start and written on close. Each place is a text, a part, a line and the character position
 * at the top of the pane. Restoring, stepping and opening a bookmark all go through go_to, while
 * before_render notes the part being left before the pane is filled again. The navigating_ flag
 * links the two, so that moves made by the history itself are not recorded as new ones. Bookmark
 * changes are saved at once, and the bookmarks page is then filled again.
 */
#include "shell/research/places_controller.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "shell/fshow_pane.h"
#include "shell/research/research_host.h"
#include "text/utf16.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The window is the QObject parent, so the controller is destroyed with it.
PlacesController::PlacesController(ResearchHost& host)
    : QObject(&host.window()), host_(host), path_(reading_places_path()) {
  page_ = new BookmarksPage;
  host_.add_catalogue_page(page_, QStringLiteral("書籤"));
  connect(page_, &BookmarksPage::open_requested, this, &PlacesController::open_bookmark);
  connect(page_, &BookmarksPage::remove_requested, this, &PlacesController::remove_bookmark);
  connect(page_, &BookmarksPage::edit_note_requested, this, &PlacesController::edit_note);
  host_.window().installEventFilter(this);
  // The window's own filter sees only events sent to the window; the application-wide one also
  // sees mouse presses that go to the widgets inside it.
  qApp->installEventFilter(this);
  // The corpus opens after the frame is made; the last place is restored
  // once it has, when the event loop first runs.
  QTimer::singleShot(0, this, &PlacesController::start);
}

CFShowPane& PlacesController::pane() const { return host_.reading_pane(); }

QTextEdit* PlacesController::text_edit() const { return qobject_cast<QTextEdit*>(host_.reading_pane().widget()); }

void PlacesController::start() {
  // Nothing is saved on close until this has run, so a window closed early does not overwrite the
  // file with places that were never loaded.
  if (started_) return;
  started_ = true;
  DirBase* catalogue = host_.current_catalogue();
  places_.set_catalogue(catalogue ? to_utf8(catalogue->name()) : std::string(),
                        catalogue ? catalogue->line_count() : -1);
  const std::string problem = places_.load(path_);
  refresh_page();
  if (!problem.empty()) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("書籤"), QString::fromStdString(problem), QMessageBox::Ok,
                    &host_.window());
    box.setObjectName(QStringLiteral("message"));
    box.exec();
  }
  if (catalogue) {
    if (const std::optional<ReadingPlace> last = places_.last_place()) {
      // Held only across go_to, so a render made within that call adds nothing to the history.
      navigating_ = true;
      go_to(*last);
      navigating_ = false;
    }
  }
}

ReadingPlace PlacesController::current_place() const {
  const NavigationModel& navigation = host_.navigation();
  ReadingPlace place{navigation.current_text(), navigation.current_part(), navigation.target_line(), 0};
  // The viewport's top left corner gives the first character in view. A character position still
  // fits when the font or width changes the wrapping; go_to turns it back into a line.
  if (QTextEdit* edit = text_edit()) place.position = edit->cursorForPosition(QPoint(0, 0)).position();
  return place;
}

// The label of the last line starting at or before the position, which relies on the lines being
// in ascending order. With lines at 0, 20 and 45, position 30 gives the one at 20; a position
// before the first line gives an empty string.
QString PlacesController::line_label_at(int position) const {
  const LineRecord* found = nullptr;
  for (const LineRecord& line : pane().lines()) {
    if (line.position > position) break;
    found = &line;
  }
  return found ? qs(found->id) : QString();
}

// Must run while the old text is still in the pane, since the position being left is read from it.
// Rendering the same part again changes nothing here.
void PlacesController::before_render() {
  const NavigationModel& navigation = host_.navigation();
  const ReadingPlace next{navigation.current_text(), navigation.current_part(), navigation.target_line(), 0};
  if (shown_.same_part(next)) return;
  // A negative text means that no part has been shown yet, so there is nothing to leave.
  if (!navigating_ && shown_.text >= 0) {
    // The pane still shows the part being left.
    if (QTextEdit* edit = text_edit()) shown_.position = edit->cursorForPosition(QPoint(0, 0)).position();
    places_.history().leave(shown_);
  }
  shown_ = next;
}

void PlacesController::go_to(const ReadingPlace& place) {
  DirBase* catalogue = host_.current_catalogue();
  if (!catalogue || place.text < 0 || place.text >= catalogue->book_count() || place.part < 0) return;
  // A place is not a hit: it opens as the tree opens a text.
  host_.navigation().hits().active = false;
  host_.show_part(place.text, place.part);
  CFShowPane& view = pane();
  if (place.position > 0) view.line_scroll(view.line_from_char(place.position) - view.first_visible_line());
  host_.update_command_ui();
}

void PlacesController::back() {
  // The current place is handed over with the request, so before_render must not record the same
  // departure again.
  if (const std::optional<ReadingPlace> to = places_.history().back(current_place())) {
    navigating_ = true;
    go_to(*to);
    navigating_ = false;
  }
}

void PlacesController::forward() {
  if (const std::optional<ReadingPlace> to = places_.history().forward(current_place())) {
    navigating_ = true;
    go_to(*to);
    navigating_ = false;
  }
}

void PlacesController::add_bookmark() {
  DirBase* catalogue = host_.current_catalogue();
  // Taken before the dialog opens, so the bookmark holds the place that was on screen when it was
  // asked for.
  const ReadingPlace here = current_place();
  if (!catalogue || here.text < 0) return;
  const TLine* line = catalogue->line(here.line);
  const QString title = line ? qs(plain_text_title(*catalogue, *line)) : QString();
  bool ok = false;
  const QString note = QInputDialog::getText(&host_.window(), QStringLiteral("加書籤"),
                                             QStringLiteral("《%1》\n附註（可不填）：").arg(title), QLineEdit::Normal,
                                             QString(), &ok);
  // An empty note is accepted; only cancelling the dialog drops the bookmark.
  if (!ok) return;
  places_.add_bookmark({here, title.toStdString(), line_label_at(here.position).toStdString(), note.toStdString(), utc_now()});
  save();
  refresh_page();
  host_.show_note(QStringLiteral("已加書籤：《%1》").arg(title), 4000);
}

void PlacesController::open_bookmark(int index) {
  if (index < 0 || static_cast<size_t>(index) >= places_.bookmarks().size()) return;
  // navigating_ stays unset, so opening a bookmark in another part records the place left, and
  // Back can return to it.
  go_to(places_.bookmarks()[static_cast<size_t>(index)].place);
}

void PlacesController::remove_bookmark(int index) {
  places_.remove_bookmark(static_cast<size_t>(index));
  save();
  refresh_page();
}

void PlacesController::edit_note(int index) {
  if (index < 0 || static_cast<size_t>(index) >= places_.bookmarks().size()) return;
  const Bookmark& b = places_.bookmarks()[static_cast<size_t>(index)];
  bool ok = false;
  const QString note = QInputDialog::getText(&host_.window(), QStringLiteral("書籤附註"), QString::fromStdString(b.title),
                                             QLineEdit::Normal, QString::fromStdString(b.note), &ok);
  if (!ok) return;
  places_.set_note(static_cast<size_t>(index), note.toStdString());
  save();
  refresh_page();
}

void PlacesController::save() {
  // A failed write is only reported; the bookmarks in memory stay as they are.
  if (!places_.save(path_))
    host_.show_note(QStringLiteral("書籤文件寫不進 %1").arg(QString::fromStdString(path_)), 6000);
}

void PlacesController::refresh_page() {
  if (page_) page_->set_bookmarks(places_.bookmarks());
}

bool PlacesController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &host_.window() && event->type() == QEvent::Close && started_) {
    const ReadingPlace here = current_place();
    if (here.text >= 0) places_.set_last_place(here);
    save();
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool side = mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton;
    // The window check leaves presses in dialogs alone, as those are windows of their own.
    if (side && widget && widget->window() == &host_.window()) {
      if (mouse->button() == Qt::BackButton) {
        back();
      } else {
        forward();
      }
      // Swallows the press, so the widget under the pointer does not act on it too.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace corvel
