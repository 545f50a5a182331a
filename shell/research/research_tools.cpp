/*
 * Ties the research commands to the window: it builds their menu and carries out stepping through
 * hits, citing, exporting and printing. After a search the window reports the results, which sets
 * up the stepper and the hits-in-context page together and remembers the query as typed. Exports
 * later draw on that remembered query and on the hit state held by the navigation model, so the
 * results must be reported first. Actions live on the main window and are found again by object
 * name. Opening or stepping to a hit also moves the result grid's current row, which keeps the
 * views in agreement.
 */
#include "shell/research/research_tools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corpus/results/citation.h"
#include "corpus/similar/similar_hits.h"
#include "shell/script_choice.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "corpus/results/reproduction_stamp.h"
#include "corpus/results/result_export.h"
#include "render/fshow.h"
#include "render/pdf_export.h"
#include "shell/browse/browse_panels.h"
#include "shell/fshow_pane.h"
#include "text/file_bytes.h"
#include "text/utf16.h"
#include "shell/grid/grid_rows.h"
#include "shell/research/kwic_model.h"
#include "shell/research/kwic_page.h"
#include "shell/research/research_host.h"
#include "text/element.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// A file of that name in the user's documents folder, where the save
// dialogs open (the working directory is wherever the program was started).
QString in_documents(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder may be unset or not exist on disk; the home folder then stands in, so the
  // dialog opens somewhere real.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return QDir(folder).filePath(name);
}

// How long a step's note stays in the status bar.
constexpr int kNoteMilliseconds = 4000;

// Where the hits of a similar search lie in each text, as its result found
// them; empty (the phrase's own hits) for any other search.
SpanFinder span_finder(const HitState& hits) {
  if (!hits.similar) return {};
  // The term and the rule are captured by value, so the finder does not refer back to the HitState
  // it was made from.
  return [term = hits.term, rule = MatchRule{hits.max_differences, hits.indels}](const SearchableText& text) {
    return similar_spans(text, term, rule);
  };
}

}  // namespace

ResearchTools::ResearchTools(ResearchHost& host)
    : QObject(&host.window()), host_(host), stepper_(host.navigation()) {
  // Created without a parent because the host takes ownership in the next call; this class keeps
  // the pointer only to fill and focus the page.
  kwic_ = new KwicPage;
  host_.set_concordance_page(kwic_);
  connect(kwic_, &KwicPage::hit_activated, this, &ResearchTools::open_hit);
  // The find bar sits above the reading pane in the text view.
  if (auto* pane = qobject_cast<QTextEdit*>(host_.reading_pane().widget())) {
    QWidget* view = pane->parentWidget();
    find_bar_ = new FindBar(pane, view);
    // Index 0 puts the bar above whatever the layout already holds. The cast gives null for a
    // missing or different layout, and the bar is then left unplaced.
    if (auto* layout = qobject_cast<QVBoxLayout*>(view ? view->layout() : nullptr)) layout->insertWidget(0, find_bar_);
    // The pop-up menu gains "複製並引用" after the pane's own entries.
    pane->viewport()->installEventFilter(this);
  }
  places_ = new PlacesController(host_);
}

ResearchTools::~ResearchTools() = default;

// The action is a child of the window, not of the menu, so it outlives the menu and action() can
// find it by name. Adding it to the window as well makes its shortcut work without the menu being
// open.
QAction* ResearchTools::add_action(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                                   void (ResearchTools::*slot)()) {
  auto* action = new QAction(text, &host_.window());
  action->setObjectName(name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, slot);
  host_.window().addAction(action);
  menu->addAction(action);
  return action;
}

void ResearchTools::add_menus(QAction* next_hit, QAction* previous_hit) {
  QMenuBar* bar = host_.window().menuBar();
  QMenu* menu = new QMenu(QStringLiteral("研讀(&R)"), bar);
  menu->setObjectName(QStringLiteral("researchMenu"));
  add_action(menu, QStringLiteral("showKwic"), QStringLiteral("檢索上下文(&K)"), QKeySequence(Qt::CTRL | Qt::Key_K),
             &ResearchTools::show_kwic_page);
  // Where the hits in context are read: along the bottom of the window, or
  // in the central area in place of the text.
  QAction* centre = add_action(menu, QStringLiteral("kwicInCentre"), QStringLiteral("在閱讀區顯示檢索上下文(&W)"),
                               QKeySequence(), &ResearchTools::toggle_kwic_place);
  centre->setCheckable(true);
  centre->setChecked(host_.concordance_in_centre());
  add_action(menu, QStringLiteral("findInPage"), QStringLiteral("在本篇中查找(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F),
             &ResearchTools::open_find_bar);
  menu->addSeparator();
  add_action(menu, QStringLiteral("back"), QStringLiteral("後退(&B)"), QKeySequence(Qt::ALT | Qt::Key_Left),
             &ResearchTools::back);
  add_action(menu, QStringLiteral("forward"), QStringLiteral("前進(&G)"), QKeySequence(Qt::ALT | Qt::Key_Right),
             &ResearchTools::forward);
  add_action(menu, QStringLiteral("addBookmark"), QStringLiteral("加書籤(&M)..."), QKeySequence(Qt::CTRL | Qt::Key_D),
             &ResearchTools::add_bookmark);
  add_action(menu, QStringLiteral("showBookmarks"), QStringLiteral("書籤表(&L)"), QKeySequence(Qt::CTRL | Qt::Key_B),
             &ResearchTools::show_bookmarks);
  menu->addSeparator();
  add_action(menu, QStringLiteral("copyWithCitation"), QStringLiteral("複製並引用(&C)"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &ResearchTools::copy_with_citation);
  add_action(menu, QStringLiteral("exportResults"), QStringLiteral("導出檢索結果(&E)..."), QKeySequence(),
             &ResearchTools::export_results);
  add_action(menu, QStringLiteral("exportKwic"), QStringLiteral("導出檢索上下文(&X)..."), QKeySequence(),
             &ResearchTools::export_kwic);
  // Back and forward are greyed while there is nowhere to go; shortcuts
  // stay live, as they do nothing then.
  connect(menu, &QMenu::aboutToShow, this, [this] {
    // The tick is read again at each opening, since the host holds the setting and may have
    // changed it by another way than this entry.
    action(QStringLiteral("kwicInCentre"))->setChecked(host_.concordance_in_centre());
    action(QStringLiteral("back"))->setEnabled(places_->can_back());
    action(QStringLiteral("forward"))->setEnabled(places_->can_forward());
  });
  // A disabled action ignores its shortcut too, so both are enabled again as the menu closes.
  // Otherwise Alt+Left would stay dead after a look at the menu with an empty history, even once
  // there was a place to go back to.
  connect(menu, &QMenu::aboutToHide, this, [this] {
    action(QStringLiteral("back"))->setEnabled(true);
    action(QStringLiteral("forward"))->setEnabled(true);
  });
  // F3 and F4 keep their own accelerators; the menu shows them.
  menu->addSeparator();
  // Each entry is a separate action that triggers the real command. The text after the tab is only
  // displayed, so F3 and F4 are not registered a second time, which Qt would treat as ambiguous
  // and refuse to fire.
  for (QAction* command : {next_hit, previous_hit}) {
    QAction* entry =
        menu->addAction(command == next_hit ? QStringLiteral("下一筆(&N)\tF3") : QStringLiteral("上一筆(&P)\tF4"));
    entry->setObjectName(QStringLiteral("menu%1").arg(command->data().toInt()));
    connect(entry, &QAction::triggered, command, &QAction::trigger);
    connect(menu, &QMenu::aboutToShow, entry, [entry, command] { entry->setEnabled(command->isEnabled()); });
  }
  // The new menu goes in front of the last one in the bar; with an empty bar the null position
  // appends it. The list was taken before the insertion, so its front is still the first menu the
  // window made.
  const QList<QAction*> tops = bar->actions();
  bar->insertMenu(tops.isEmpty() ? nullptr : tops.back(), menu);

  // Printing goes into the file menu, before "退出".
  if (!tops.isEmpty() && tops.front()->menu()) {
    QMenu* file = tops.front()->menu();
    // The insertions below all go before the first existing entry, in call order: print, PDF,
    // separator, then that entry. In an empty menu the null position appends them.
    QAction* exit = file->actions().isEmpty() ? nullptr : file->actions().front();
    // add_action() needs a menu to add to, but would append at the end. This temporary one takes
    // that part; the actions belong to the window and survive it, ready to be inserted at the
    // right spot.
    QMenu scratch;
    QAction* print = add_action(&scratch, QStringLiteral("printPart"), QStringLiteral("打印(&P)..."),
                                QKeySequence(Qt::CTRL | Qt::Key_P), &ResearchTools::print_part);
    QAction* pdf = add_action(&scratch, QStringLiteral("exportPdf"), QStringLiteral("導出 PDF(&D)..."),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &ResearchTools::export_pdf);
    file->insertAction(exit, print);
    file->insertAction(exit, pdf);
    file->insertSeparator(exit);
  }
}

// Null when no action has that name, so callers that use the result directly rely on add_menus()
// having run.
QAction* ResearchTools::action(const QString& name) const { return host_.window().findChild<QAction*>(name); }

void ResearchTools::results_shown() {
  BrowsePanels& browse = host_.browse();
  const bool full_text = browse.result_grid()->kind() == kFullTextResults;
  // A narrowed result steps and lists only the texts it keeps.
  const std::vector<TLine*>& lines = browse.search().shown_lines();
  // Results of another kind pass null, so that F3 and F4 do not go on stepping through the list of
  // an earlier full-text search.
  stepper_.set_results(full_text ? &lines : nullptr);
  // Taken now because the reader may type something else before exporting; the export's stamp must
  // name the query that produced these results.
  if (full_text) typed_term_ = browse.term_combo()->currentText();
  if (full_text) {
    const HitState& hits = host_.navigation().hits();
    kwic_->model().set_search(host_.current_catalogue(), lines, hits.term, hits.forms, hits.search_reading,
                              span_finder(hits), hits.finder);
    kwic_->set_caption(qs(browse.search().status_text()));
  } else {
    // Emptied rather than left alone, or the page would go on showing hits of a search no longer
    // in the grid.
    kwic_->model().set_search(nullptr, {}, {});
    kwic_->set_caption(QStringLiteral("檢索上下文只列全文檢索的結果"));
  }
  // A new search starts in the first order of the box, whatever order was chosen for the previous
  // one.
  kwic_->order_box()->setCurrentIndex(0);
  // The grid reads in the catalogue font, as the result grid beside it.
  kwic_->apply_font(browse.result_grid()->font());
}

void ResearchTools::show_kwic_page() {
  host_.show_concordance();
  kwic_->view()->setFocus(Qt::ShortcutFocusReason);
}

void ResearchTools::toggle_kwic_place() {
  QAction* centre = action(QStringLiteral("kwicInCentre"));
  // A checkable action flips its tick before it signals, so isChecked() is already the state the
  // reader wants.
  host_.set_concordance_in_centre(centre->isChecked());
}

void ResearchTools::show_bookmarks() {
  host_.show_page(places_->page());
  places_->page()->list()->setFocus(Qt::ShortcutFocusReason);
}

// Builds the selected text followed by its citation on a new line. Empty when no catalogue is
// open, nothing is selected or the open line is not in the catalogue; copy_with_citation() answers
// all three with the same note.
QString ResearchTools::selection_with_citation() const {
  FShow* pane = &host_.reading_pane().show();
  DirBase* catalogue = host_.current_catalogue();
  if (!catalogue || !pane->textCursor().hasSelection()) return {};
  const TLine* line = catalogue->line(host_.navigation().target_line());
  if (!line) return {};
  const QTextCursor cursor = pane->textCursor();
  CitationSource source;
  auto u16 = [](const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
  };
  source.first_line = u16(places_->line_label_at(cursor.selectionStart()));
  // selectionEnd() lies one past the last character. For a selection from 10 to 25 the label is
  // looked up at 24, so a passage that stops at the end of a line does not cite the line after it.
  source.last_line = u16(places_->line_label_at(std::max(cursor.selectionStart(), cursor.selectionEnd() - 1)));
  source.data_name = catalogue->name();
  source.data_date = from_utf8(data_folder_date(*catalogue));
  // The passage is copied as the pane shows it; its citation follows the
  // same script.
  return pane->selected_plain_text() + QStringLiteral("\n") + qs(in_display_script(citation(*catalogue, *line, source)));
}

void ResearchTools::copy_with_citation() {
  const QString text = selection_with_citation();
  if (text.isEmpty()) {
    note(QStringLiteral("先選定要引用的文字"));
    return;
  }
  QGuiApplication::clipboard()->setText(text);
  note(QStringLiteral("已複製並附引用"));
}

// Writes either the hits in context or the list of texts. The caption serves as dialog title,
// suggested file name and title of the failure message. False when there is nothing to export, the
// reader cancels or the write fails.
bool ResearchTools::write_export(const QString& caption, bool kwic) {
  DirBase* catalogue = host_.current_catalogue();
  BrowsePanels& browse = host_.browse();
  // A narrowed result steps and lists only the texts it keeps.
  const std::vector<TLine*>& lines = browse.search().shown_lines();
  if (!catalogue || lines.empty() || browse.result_grid()->kind() != kFullTextResults) {
    note(QStringLiteral("沒有可導出的全文檢索結果"));
    return false;
  }
  QString chosen;
  const QString path = QFileDialog::getSaveFileName(&host_.window(), caption, in_documents(caption + QStringLiteral(".csv")),
                                                    QStringLiteral("CSV (*.csv);;JSON (*.json)"), &chosen);
  if (path.isEmpty()) return false;
  // The typed extension wins over the chosen filter: "a.json" is JSON and "a.csv" is CSV under
  // either one. For a name with neither extension, such as "a", the filter decides.
  const bool json = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive) ||
                    (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) && chosen.startsWith(QStringLiteral("JSON")));
  ReproductionStamp stamp;
  stamp.query = typed_term_.toStdString();
  stamp.term = to_utf8(host_.navigation().hits().term);
  const HitState& hits = host_.navigation().hits();
  stamp.kind = browse.search().stamp_kind();
  stamp.data = data_folder_stamp(*catalogue);
  stamp.scope = to_utf8(browse.search().scope().stamp_text());
  const ResultSummary counts{browse.search().text_count(), browse.search().hit_count()};
  // Override cursors stack, so this call needs its one restore below, which comes before the
  // warning so that the message box does not show the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string text;
  if (kwic) {
    // Every hit in the order the page shows them.
    Concordance* shown = kwic_->model().concordance();
    Concordance own = hits.finder
                          ? Concordance(*catalogue, lines, hits.term, hits.finder)
                          : Concordance(*catalogue, lines, hits.term, Concordance::kDefaultWidth, HitSelection::kAll,
                                        nullptr, hits.forms, span_finder(hits), hits.search_reading);
    Concordance& rows = shown ? *shown : own;
    text = json ? concordance_json(*catalogue, rows, stamp, counts) : concordance_csv(*catalogue, rows, stamp);
  } else {
    text = json ? result_list_json(*catalogue, lines, stamp, counts) : result_list_csv(*catalogue, lines, stamp);
  }
  const bool written = write_file_atomically(
      path.toStdString(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  QApplication::restoreOverrideCursor();
  if (!written) {
    QMessageBox::warning(&host_.window(), caption, QStringLiteral("文件寫不進：%1").arg(path));
    return false;
  }
  note(QStringLiteral("已導出：%1").arg(path));
  return true;
}

void ResearchTools::export_results() { write_export(QStringLiteral("導出檢索結果"), false); }

void ResearchTools::export_kwic() { write_export(QStringLiteral("導出檢索上下文"), true); }

void ResearchTools::print_part() {
  auto* pane = qobject_cast<QTextEdit*>(host_.reading_pane().widget());
  if (!pane || pane->document()->isEmpty()) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, &host_.window());
  dialog.setWindowTitle(QStringLiteral("打印"));
  // Printing only the selection is offered just when there is one. QTextEdit's print() honours
  // that choice from the printer, which is why the pane prints and not its document.
  if (pane->textCursor().hasSelection()) dialog.setOption(QAbstractPrintDialog::PrintSelection);
  if (dialog.exec() != QDialog::Accepted) return;
  pane->print(&printer);
}

void ResearchTools::export_pdf() {
  auto* pane = qobject_cast<QTextEdit*>(host_.reading_pane().widget());
  if (!pane || pane->document()->isEmpty()) return;
  // Named after the text on screen.
  QString name = QStringLiteral("閱讀");
  if (DirBase* catalogue = host_.current_catalogue()) {
    if (const TLine* line = catalogue->line(host_.navigation().target_line()))
      name = qs(plain_text_title(*catalogue, *line));
  }
  // A slash in a title would be read as a folder separator: "A/B" becomes "A_B".
  name.replace(QChar(u'/'), QChar(u'_'));
  const QString path = QFileDialog::getSaveFileName(&host_.window(), QStringLiteral("導出 PDF"),
                                                    in_documents(name + QStringLiteral(".pdf")), QStringLiteral("PDF (*.pdf)"));
  if (path.isEmpty()) return;
  // The pane's own fonts and colours: the document is printed as laid out
  // in its formats, not re-styled, by the code `corvel-cli show --format
  // pdf` writes with.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QByteArray pdf = document_pdf(*pane->document(), QFileInfo(path).completeBaseName());
  // An empty result counts as a failure and is not written, so a file already at that path is not
  // replaced by an empty one.
  const bool written =
      !pdf.isEmpty() &&
      write_file_atomically(path.toStdString(), std::span(reinterpret_cast<const uint8_t*>(pdf.constData()),
                                                          static_cast<size_t>(pdf.size())));
  QApplication::restoreOverrideCursor();
  if (!written) {
    QMessageBox::warning(&host_.window(), QStringLiteral("導出 PDF"), QStringLiteral("文件寫不進：%1").arg(path));
    return;
  }
  note(QStringLiteral("已導出：%1").arg(path));
}

bool ResearchTools::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    FShow* pane = &host_.reading_pane().show();
    if (watched == pane->viewport()) {
      // The pane makes the menu but it is deleted here, after exec() has returned and the chosen
      // action has run. Entries from popup_additions_ follow the citation entry.
      QMenu* menu = pane->create_popup_menu();
      if (menu) {
        menu->addSeparator();
        QAction* cite = menu->addAction(QStringLiteral("複製並引用"));
        cite->setObjectName(QStringLiteral("popupCopyWithCitation"));
        connect(cite, &QAction::triggered, this, &ResearchTools::copy_with_citation);
        for (const auto& add : popup_additions_) add(*menu);
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        delete menu;
      }
      // Consumes the event even without a menu, so the pane does not open its own pop-up as well.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ResearchTools::open_find_bar() {
  if (find_bar_) find_bar_->open();
}

void ResearchTools::open_hit(int line, unsigned hit) {
  NavigationModel& navigation = host_.navigation();
  // The text view comes first, since the hits page may be standing in its place. The line must be
  // open before go_to_hit(), which moves within the text on screen; a hit of 0 leaves the text as
  // select_line() opened it.
  host_.show_text();
  host_.select_line(NavigationModel::kFromFullTextResults, 0, line);
  if (hit > 0) navigation.go_to_hit(hit);
  // A later click on this text's row in the result grid opens it again
  // only when it is not already the grid's current row.
  host_.browse().result_grid()->set_current_row_line(line);
  host_.update_command_ui();
}

void ResearchTools::note(const QString& text) { host_.show_note(text, kNoteMilliseconds); }

void ResearchTools::after_step(ResultStepper::Move move) {
  // Only a move into another text is announced and moves the grid row; a step within the same text
  // just refreshes the commands. The position counts from 0, so 2 among 10 results reads "第 3 / 10
  // 篇".
  if (move == ResultStepper::Move::kNextText || move == ResultStepper::Move::kPreviousText) {
    const int at = stepper_.position();
    const QString where = QStringLiteral("（第 %1 / %2 篇）").arg(at + 1).arg(stepper_.result_count());
    note((move == ResultStepper::Move::kNextText ? QStringLiteral("已轉到下一篇") : QStringLiteral("已轉到上一篇")) +
         where);
    if (at >= 0) host_.browse().result_grid()->set_current_row_line(host_.navigation().target_line());
  }
  host_.update_command_ui();
}

void ResearchTools::next_hit() { after_step(stepper_.next()); }

void ResearchTools::previous_hit() { after_step(stepper_.previous()); }

}  // namespace corvel
