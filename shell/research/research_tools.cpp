#include "shell/research/research_tools.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "shell/browse/browse_panels.h"
#include "shell/cool_bar.h"
#include "shell/grid/grid_rows.h"
#include "shell/main_frame.h"
#include "shell/research/kwic_model.h"
#include "shell/research/kwic_page.h"
#include "shell/reading_view.h"
#include "text/element.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// How long a step's note stays in the status bar.
constexpr int kNoteMilliseconds = 4000;

}  // namespace

ResearchTools::ResearchTools(CMainFrame& frame) : QObject(&frame), frame_(frame), stepper_(frame.Navigation()) {
  kwic_ = new KwicPage;
  kwic_index_ = frame_.ListTab()->AddPage(kwic_, QStringLiteral("檢索上下文"));
  connect(kwic_, &KwicPage::HitActivated, this, &ResearchTools::open_hit);
  // The find bar sits above the reading pane in the text view.
  if (auto* pane = qobject_cast<QTextEdit*>(frame_.ReadingControl().widget())) {
    QWidget* view = pane->parentWidget();
    find_bar_ = new FindBar(pane, view);
    if (auto* layout = qobject_cast<QVBoxLayout*>(view ? view->layout() : nullptr)) layout->insertWidget(0, find_bar_);
  }
}

ResearchTools::~ResearchTools() = default;

QAction* ResearchTools::add_action(QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                                   void (ResearchTools::*slot)()) {
  auto* action = new QAction(text, &frame_);
  action->setObjectName(name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, slot);
  frame_.addAction(action);
  menu->addAction(action);
  return action;
}

void ResearchTools::add_menus() {
  QMenuBar* bar = frame_.menuBar();
  QMenu* menu = new QMenu(QStringLiteral("研讀(&R)"), bar);
  menu->setObjectName(QStringLiteral("researchMenu"));
  add_action(menu, QStringLiteral("showKwic"), QStringLiteral("檢索上下文(&K)"), QKeySequence(Qt::CTRL | Qt::Key_K),
             &ResearchTools::show_kwic_page);
  add_action(menu, QStringLiteral("findInPage"), QStringLiteral("在本篇中查找(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F),
             &ResearchTools::open_find_bar);
  // F3 and F4 keep their own accelerators; the menu shows them.
  menu->addSeparator();
  for (int id : {cmd::kNextHit, cmd::kPreviousHit}) {
    QAction* command = frame_.Action(id);
    QAction* entry = menu->addAction(id == cmd::kNextHit ? QStringLiteral("下一筆(&N)\tF3") : QStringLiteral("上一筆(&P)\tF4"));
    entry->setObjectName(QStringLiteral("menu%1").arg(id));
    connect(entry, &QAction::triggered, command, &QAction::trigger);
    connect(menu, &QMenu::aboutToShow, entry, [entry, command] { entry->setEnabled(command->isEnabled()); });
  }
  const QList<QAction*> tops = bar->actions();
  bar->insertMenu(tops.isEmpty() ? nullptr : tops.back(), menu);
}

QAction* ResearchTools::action(const QString& name) const { return frame_.findChild<QAction*>(name); }

void ResearchTools::results_shown() {
  BrowsePanels& browse = frame_.Browse();
  const bool full_text = browse.result_grid()->kind() == kFullTextResults;
  const std::vector<TLine*>& lines = browse.search().hit_lines();
  stepper_.set_results(full_text ? &lines : nullptr);
  if (full_text) {
    kwic_->model().set_search(frame_.CurrentCatalogue(), lines, frame_.Navigation().hits().term);
    kwic_->set_caption(qs(browse.search().status_text()));
  } else {
    kwic_->model().set_search(nullptr, {}, {});
    kwic_->set_caption(QStringLiteral("檢索上下文只列全文檢索的結果"));
  }
  kwic_->order_box()->setCurrentIndex(0);
}

void ResearchTools::show_kwic_page() {
  frame_.ListBar()->show();
  frame_.ListTab()->ActivatePage(kwic_index_);
  kwic_->view()->setFocus(Qt::ShortcutFocusReason);
}

void ResearchTools::open_find_bar() {
  if (find_bar_) find_bar_->open();
}

void ResearchTools::open_hit(int line, unsigned hit) {
  NavigationModel& navigation = frame_.Navigation();
  frame_.SelectLine(NavigationModel::kFromFullTextResults, 0, line);
  if (hit > 0) navigation.go_to_hit(hit);
  // A later click on this text's row in the result grid opens it again
  // only when it is not already the grid's current row.
  frame_.Browse().result_grid()->set_current_row_line(line);
  frame_.UpdateCommandUI();
}

void ResearchTools::note(const QString& text) { frame_.statusBar()->showMessage(text, kNoteMilliseconds); }

void ResearchTools::after_step(ResultStepper::Move move) {
  if (move == ResultStepper::Move::kNextText || move == ResultStepper::Move::kPreviousText) {
    const int at = stepper_.position();
    const QString where = QStringLiteral("（第 %1 / %2 篇）").arg(at + 1).arg(stepper_.result_count());
    note((move == ResultStepper::Move::kNextText ? QStringLiteral("已轉到下一篇") : QStringLiteral("已轉到上一篇")) +
         where);
    if (at >= 0) frame_.Browse().result_grid()->set_current_row_line(frame_.Navigation().target_line());
  }
  frame_.UpdateCommandUI();
}

void ResearchTools::next_hit() { after_step(stepper_.next()); }

void ResearchTools::previous_hit() { after_step(stepper_.previous()); }

}  // namespace corvel
