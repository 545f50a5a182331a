#include "shell/frame/main_frame.h"

#include <malloc.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/line_names.h"
#include "shell/card/character_card_controller.h"
#include "shell/cool_bar.h"
#include "shell/data_problem_texts.h"
#include "shell/display_menu.h"
#include "shell/dlg_about.h"
#include "shell/dlg_shortcuts.h"
#include "shell/face_preference.h"
#include "shell/frame/concordance_placement.h"
#include "shell/frame/data_change_watch.h"
#include "shell/frame/frame_fonts.h"
#include "shell/frame/frame_settings.h"
#include "shell/frame_texts.h"
#include "shell/reading_fonts.h"
#include "shell/research/kwic_page.h"
#include "shell/reading_zoom.h"
#include "shell/research/research_tools.h"
#include "shell/stats/statistics_tools.h"
#include "shell/parallels/parallels_tools.h"
#include "shell/fshow_pane.h"
#include "shell/hit_presentation.h"
#include "shell/tool_icons.h"
#include "shell/window_fit.h"
#include "text/file_bytes.h"

namespace corvel {
namespace {

QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

QKeySequence key_of(AcceleratorKey key) {
  switch (key) {
    case AcceleratorKey::kHome: return QKeySequence(Qt::Key_Home);
    case AcceleratorKey::kPageUp: return QKeySequence(Qt::Key_PageUp);
    case AcceleratorKey::kPageDown: return QKeySequence(Qt::Key_PageDown);
    case AcceleratorKey::kEnd: return QKeySequence(Qt::Key_End);
    case AcceleratorKey::kF3: return QKeySequence(Qt::Key_F3);
    case AcceleratorKey::kF4: return QKeySequence(Qt::Key_F4);
  }
  return {};
}

bool is_accelerator_key(int key) {
  return key == Qt::Key_Home || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End ||
         key == Qt::Key_F3 || key == Qt::Key_F4;
}

// The text's share of the splitter while the scan is shown beside it.
constexpr double kTextShareBesideScan = 0.5;

}  // namespace

// ---- the two views ----

CCorvelView::CCorvelView(QWidget* parent) : QWidget(parent) {
  reading_ = std::make_unique<CFShowPane>(reading_document(), this);
  QWidget* pane = reading_->widget();
  pane->setObjectName(QStringLiteral("reading%1").arg(kReadingControlId));
  // The frame's accelerators come before the control's own keys, as the
  // stepping commands would otherwise move the caret instead.
  pane->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pane);
  setMinimumSize(0, 0);
}

CCorvelView::~CCorvelView() = default;

TReadingView& CCorvelView::reading_control() { return *reading_; }

bool CCorvelView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && is_accelerator_key(key->key())) {
      event->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- creation ----

CMainFrame::CMainFrame(const QString& application_folder, QWidget* parent, const QString& settings_folder)
    : QMainWindow(parent), application_folder_(application_folder) {
  setObjectName(QStringLiteral("CMainFrame"));
  setWindowTitle(qs(product_caption()));

  // The order below is the order things depend on each other: the fonts
  // measure against the catalogue tree, the style set needs the fonts.
  // The splitter with the text view over the reader view.
  centre_ = new QStackedWidget(this);
  centre_->setObjectName(QStringLiteral("centre"));
  // The text and the scan side by side (or the scan under the text, as the
  // reader chooses); the scan's side is closed until a scan is opened.
  splitter_ = new QSplitter(Qt::Horizontal, centre_);
  splitter_->setObjectName(QStringLiteral("splitter"));
  splitter_->setChildrenCollapsible(true);
  splitter_->setHandleWidth(7);
  text_view_ = new CCorvelView(splitter_);
  reader_view_ = new CFileView(splitter_);
  text_view_->resize(100, 100);
  reader_view_->resize(100, 100);
  centre_->addWidget(splitter_);
  setCentralWidget(centre_);
  scans_.reset(new ScannedEditions(static_cast<ScannedEditionsHost&>(*this), reader_view_));

  create_actions();
  build_menu_bar();
  create_tool_bar();
  create_status_bar();
  setDockNestingEnabled(true);  // bars dock on every side, side by side too
  // Separators between the bars and the text wide enough to find.
  setStyleSheet(QStringLiteral("QMainWindow::separator { width: 7px; height: 7px; }"));
  create_bars();
  concordance_ = new ConcordancePlacement(*this, *centre_);
  research_ = new ResearchTools(static_cast<ResearchHost&>(*this));
  data_watch_ = new DataChangeWatch(this);
  connect(data_watch_, &DataChangeWatch::changed, this, &CMainFrame::offer_reload);
  statistics_ = new StatisticsTools(static_cast<ResearchHost&>(*this));
  research_->add_menus(actions_.at(cmd::kNextHit), actions_.at(cmd::kPreviousHit));
  add_help_entries();
  // 查找相似段落 and 本篇相似段落, over the index and store 相似檢索 keeps.
  parallels_ = new ParallelsTools(static_cast<ResearchHost&>(*this), browse_->search().similar_source());
  parallels_->add_menu_entries();
  research_->add_popup_entries([this](QMenu& menu) { parallels_->add_to_popup(menu); });
  // 字卡: the character under the reader's selection, in the catalogue bar.
  character_card_ = new CharacterCardController(static_cast<ResearchHost&>(*this));
  if (research_->kwic_page()) character_card_->watch_grid(research_->kwic_page()->view());
  fonts_ = std::make_unique<FrameFonts>(
      FrameFontParts{*this, *browse_, *catalogue_tab_, *list_tab_, text_view_->pane(), navigation_, directories_});
  fonts_->set_up();
  // 只列正文 is kept from one run to the next.
  std::function<bool()> body_hits_only;
  std::function<void(bool)> set_body_hits_only;
  if (KwicPage* kwic = research_->kwic_page()) {
    body_hits_only = [kwic] { return kwic->body_only_box()->isChecked(); };
    set_body_hits_only = [kwic](bool on) { kwic->body_only_box()->setChecked(on); };
  }
  settings_ = std::make_unique<FrameSettings>(
      FrameSettingsParts{*this, *catalogue_bar_, *list_bar_, fonts_->catalogue_font(), fonts_->reference_window(),
                         scans_->reader_config(), text_view_->pane(), *browse_, *concordance_,
                         [this] { return scan_split(); }, [this](ScanSplit split) { set_scan_split(split); },
                         body_hits_only, set_body_hits_only},
      settings_folder.isEmpty() ? application_folder : settings_folder);
  settings_->load();
  fonts_->register_glyph_font(application_folder_);
  fonts_->apply_catalogue_font();
  ReadingFonts& fonts = reading_fonts();
  fonts.title.apply();
  fonts.body.apply();
  fonts.note.apply();
  rebuild_reading_styles();
  scans_->detect_readers();
  reading_document().set_screen_resolution(logicalDpiX(), logicalDpiY());
  // A face named in the fonts but not installed (宋体 on most desktops
  // other than Windows) falls back to the reading faces, then to the
  // desktop's own serif faces for Chinese.
  // Traditional text (a Big5 font) tries the traditional serif faces first.
  auto fallback_for = [&](std::initializer_list<uint8_t> charsets) {
    QStringList fallback{qs(fonts.body.face), qs(fonts.title.face), qs(fonts.note.face)};
    for (uint8_t charset : charsets) {
      for (const std::u16string& face : preferred_serif_faces(charset)) fallback << qs(face);
    }
    fallback.removeDuplicates();
    return fallback;
  };
  text_view_->pane().set_fallback_faces(fallback_for({kCharsetGb2312, kCharsetBig5}),
                                        fallback_for({kCharsetBig5, kCharsetGb2312}));
  connect(&text_view_->pane().show(), &FShow::full_text_search_requested, this, &CMainFrame::search_for_text);
  // A note opened in place moves the hits after it: the model keeps where
  // each pass put them.
  text_view_->pane().set_hit_positions_listener(
      [this](const std::vector<int32_t>& positions) { navigation_.store_hit_positions(positions); });
  switch_window(0);
  // 視圖: where the scan goes, after the window switch.
  scan_under_text_ = menus_.at(1)->addAction(QStringLiteral("掃描頁在正文下方(&U)"));
  scan_under_text_->setObjectName(QStringLiteral("scanUnderText"));
  scan_under_text_->setCheckable(true);
  scan_under_text_->setChecked(scan_split() == kScanUnderText);
  connect(scan_under_text_, &QAction::triggered, this,
          [this](bool under) { set_scan_split(under ? kScanUnderText : kScanBesideText); });
  display_menu_ = new DisplayMenu(*menus_.at(1), text_view_->pane(), this);
  display_menu_->set_browsing_refresh([this] {
    browse_->tree()->refresh_captions();
    for (TViewGridList* grid : {browse_->title_author_grid(), browse_->result_grid()}) grid->viewport()->update();
  });
  // The choices of the last run, now that the menu can show them.
  display_menu_->set_variant_choice(settings_->stored_variants());
  display_menu_->set_script_choice(settings_->stored_script());
  zoom_ = new ReadingZoom(*this, text_view_->pane(), this);
  connect(zoom_, &ReadingZoom::changed, this, [this] { set_pane(0, idle_text()); });
  display_menu_->add_zoom_actions(*zoom_);
  // Owned by the tool bar.
  new WindowFit(*this, *text_view_, *tool_bar_, *browse_->kind_combo(), *browse_->term_combo());
  set_pane(0, idle_text());
  update_command_ui();
}

CMainFrame::~CMainFrame() {
  // The bars are deleted with the window's children, after this part of
  // the frame is gone: their visibility signals must not reach it then.
  for (QObject* bar : {static_cast<QObject*>(tool_bar_), static_cast<QObject*>(catalogue_bar_),
                       static_cast<QObject*>(list_bar_)}) {
    if (bar) bar->disconnect(this);
  }
  if (tool_bar_) tool_bar_->removeEventFilter(this);
}

void CMainFrame::create_actions() {
  for (const CommandInfo& c : command_table()) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("command%1").arg(c.id));
    action->setData(c.id);
    action->setStatusTip(qs(status_prompt(c)));
    action->setToolTip(qs(tool_tip(c)));
    action->setIcon(tool_icon(c.id, palette()));
    connect(action, &QAction::triggered, this, [this, id = c.id] { on_command(id); });
    actions_[c.id] = action;
    // Commands that are only reached through a key still need the window
    // to hold their action for the key to work.
    addAction(action);
  }
  for (const Accelerator& a : accelerators()) {
    QAction* action = actions_.at(a.command);
    action->setShortcut(key_of(a.key));
    action->setShortcutContext(Qt::WindowShortcut);
  }
  for (const WebLink* w : {web_link(cmd::kWebFirst), web_link(cmd::kWebSecond)}) {
    actions_.at(w->command)->setStatusTip(qs(w->caption));
  }
}

void CMainFrame::build_menu_bar() {
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const MenuPopup& popup : menu_bar()) {
    QMenu* menu = bar->addMenu(qs(popup.title));
    for (const MenuItem& item : popup.items) {
      QAction* action = actions_.at(item.command);
      // A menu item carries its own text; the tool bar shows the action's.
      QAction* entry = menu->addAction(action->icon(), qs(item.text));
      entry->setObjectName(QStringLiteral("menu%1").arg(item.command));
      entry->setStatusTip(action->statusTip());
      entry->setData(item.command);
      connect(entry, &QAction::triggered, action, &QAction::trigger);
      connect(action, &QAction::changed, entry, [entry, action] {
        entry->setEnabled(action->isEnabled());
        entry->setCheckable(action->isCheckable());
        entry->setChecked(action->isChecked());
        entry->setIcon(action->icon());
      });
    }
    menus_.push_back(menu);
  }
}

void CMainFrame::create_tool_bar() {
  tool_bar_ = addToolBar(QStringLiteral("工具欄"));
  tool_bar_->setObjectName(QStringLiteral("toolBar"));
  tool_bar_->setIconSize(QSize(16, 16));
  tool_bar_->setMovable(true);
  tool_bar_->setFloatable(true);
  tool_bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tool_bar_->installEventFilter(this);
  for (const ToolPosition& pos : corvel::tool_bar()) {
    switch (pos.kind) {
      case ToolKind::kButton: {
        QAction* action = actions_.at(pos.command);
        tool_bar_->addAction(action);
        if (pos.drop_down) {
          auto* popup = new QMenu(this);
          popup->setObjectName(QStringLiteral("popup%1").arg(pos.command));
          for (const MenuItem& item : pos.command == cmd::kFonts ? font_popup() : web_popup()) {
            QAction* target = actions_.at(item.command);
            QAction* entry = popup->addAction(qs(item.text));
            entry->setData(item.command);
            entry->setStatusTip(target->statusTip());
            connect(entry, &QAction::triggered, target, &QAction::trigger);
            connect(popup, &QMenu::aboutToShow, entry, [entry, target] { entry->setEnabled(target->isEnabled()); });
          }
          auto* button = qobject_cast<QToolButton*>(tool_bar_->widgetForAction(action));
          button->setMenu(popup);
          button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        break;
      }
      case ToolKind::kSearchKindCombo:
      case ToolKind::kSearchTermCombo: {
        // The combos come filled from the search bar; Enter in the term
        // combo comes back here as command 44015 (run_search_command).
        QComboBox* combo = pos.kind == ToolKind::kSearchKindCombo ? static_cast<QComboBox*>(browse_->kind_combo())
                                                                  : browse_->term_combo();
        combo->setFixedWidth(pos.width);
        combo->view()->setMinimumHeight(pos.drop_height);
        tool_bar_->addWidget(combo);
        // On Linux Qt names a combo box by its text and its label through a
        // labelled-by relation; the label carries the combo's name and is
        // not drawn, as the tool bar has no room for captions.
        auto* label = new QLabel(combo->accessibleName(), combo->parentWidget());
        label->setObjectName(combo->objectName() + QStringLiteral("_label"));
        label->setBuddy(combo);
        label->hide();
        // The full-text options stand beside the kind they belong to.
        if (pos.kind == ToolKind::kSearchKindCombo) tool_bar_->addWidget(browse_->search_options());
        break;
      }
    }
  }
  // The scope of every search, after the search box and its button.
  tool_bar_->addWidget(browse_->scope_button());
  // A screen reader names each button by its tool tip ("檢索" for 44015).
  for (const ToolPosition& pos : corvel::tool_bar()) {
    if (pos.kind != ToolKind::kButton) continue;
    if (QToolButton* button = tool_button(pos.command)) button->setAccessibleName(actions_.at(pos.command)->toolTip());
  }
  connect(tool_bar_, &QToolBar::visibilityChanged, this, [this] { update_command_ui(); });
  refresh_tool_icons();
}

void CMainFrame::create_status_bar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int quarter = screen ? screen->geometry().width() / 4 : 200;
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QLabel(bar);
    panes_[i]->setObjectName(QStringLiteral("pane%1").arg(i));
    panes_[i]->setContentsMargins(4, 0, 4, 0);
    if (i > 0) panes_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
  // Pane 0 gives way to a command's prompt while the pointer is on it and
  // comes back when the prompt is cleared.
  bar->addWidget(panes_[0], 1);
  hit_pane_ = new QLabel(bar);
  hit_pane_->setObjectName(QStringLiteral("hit_pane"));
  hit_pane_->setContentsMargins(4, 0, 4, 0);
  bar->addPermanentWidget(hit_pane_);
  for (int i = 1; i < 3; ++i) {
    panes_[i]->setFixedWidth(quarter);
    bar->addPermanentWidget(panes_[i]);
  }
}

void CMainFrame::create_bars() {
  const QSize initial(230, 260);
  // Each bar named for what it holds (the View menu's names), so that a
  // screen reader tells them apart.
  catalogue_bar_ = new CCoolBar(QStringLiteral("目錄欄"), 2201, initial, this);
  catalogue_tab_ = new CCoolTabCtrl(2202, catalogue_bar_);
  TChapterTreeCtrl* tree = browse_->tree();
  tree->setFrameShape(QFrame::StyledPanel);
  tree->setFrameShadow(QFrame::Sunken);
  tree_page_ = catalogue_tab_->add_page(tree, QStringLiteral("目錄樹表"));
  author_page_ = catalogue_tab_->add_page(browse_->author_browser(), QStringLiteral("著者表"));
  catalogue_tab_->activate_page(0);
  catalogue_bar_->setWidget(catalogue_tab_);

  list_bar_ = new CCoolBar(QStringLiteral("列表欄"), 2205, initial, this);
  list_tab_ = new TMainTab(2206, list_bar_);
  for (TViewGridList* grid : {browse_->title_author_grid(), browse_->result_grid()}) grid->setFrameShape(QFrame::NoFrame);
  title_author_page_ = list_tab_->add_page(browse_->title_author_grid(), QStringLiteral("經名-著者表"));
  result_page_ = list_tab_->add_page(browse_->result_page(), QStringLiteral("檢索結果"));
  list_tab_->activate_page(0);
  list_bar_->setWidget(list_tab_);
  connect(list_tab_, &TMainTab::active_page_changed, this, &CMainFrame::on_list_page_changed);

  addDockWidget(Qt::LeftDockWidgetArea, catalogue_bar_);
  addDockWidget(Qt::RightDockWidgetArea, list_bar_);
  resizeDocks({catalogue_bar_, list_bar_}, {initial.width(), initial.width()}, Qt::Horizontal);
  for (CCoolBar* bar : {catalogue_bar_, list_bar_}) {
    connect(bar, &QDockWidget::visibilityChanged, this, [this] { update_command_ui(); });
  }
}

// ---- the corpus ----

void CMainFrame::open_corpus(const std::string& path) {
  // What the settings file could not give is named with the data files,
  // once (a reload reads no settings).
  if (!settings_problem_reported_ && !settings_->problem().empty())
    directories_.add_problem({settings_->path(), settings_->problem()});
  settings_problem_reported_ = true;
  if (!directories_.open_catalogue(path)) {
    scans_->open_catalogue(nullptr, {});
    browse_->open_catalogue(nullptr);
    statistics_->catalogue_opened();
    set_pane(0, idle_text());
    update_command_ui();
    report_data_problems();
    return;
  }
  DDir* catalogue = directories_.current();
  // A book file of another build is not shown as this catalogue's text.
  navigation_.set_book_check([this](const std::string& file) { return directories_.agreement().file_problem(file); });
  // The editions are read and walked before the tree shows the catalogue.
  scans_->open_catalogue(catalogue, folder_of(catalogue->path()));
  if (!scans_->settings_problem().empty())
    directories_.add_problem({edition_settings_file(catalogue->path()), scans_->settings_problem()});
  // The tree fills and, for a catalogue whose first leaf is a text, that
  // selection opens it.
  browse_->open_catalogue(catalogue);
  switch_window(0);
  open_first_text();
  set_pane(1, qs(catalogue_pane_text(catalogue->line_count())));
  set_pane(0, idle_text());
  // The first text is painted before the author catalogue is read (a
  // third of the start-up on the whole corpus): the reader sees the page
  // while the title-author grid fills. Input waits until the window is whole.
  if (isVisible()) paint_before_going_on();
  // The author searches, the title-author grid and the author browser take
  // the author directory, or stay empty without one (or with one of
  // another build, whose entries would open other texts).
  browse_->open_author_directory(directories_.open_author_directory(path) ? directories_.usable_author_directory()
                                                                           : nullptr);
  directories_.check_indexes();
  data_watch_->watch({directories_.current(), directories_.author_directory()});
  statistics_->catalogue_opened();
  // Reading the catalogues left freed blocks all over the heap (their
  // read buffers, the author table's scratch): hand the free pages back.
  malloc_trim(0);
  set_pane(0, idle_text());
  update_command_ui();
  report_data_problems();
}

void CMainFrame::reload_corpus() {
  const std::string path = directories_.current() ? directories_.current()->path() : std::string();
  if (path.empty()) return;
  data_watch_->clear();
  scans_->close_catalogue();
  // Everything that points at a line lets go before the catalogues close.
  browse_->close_directories();
  research_->results_shown();
  statistics_->results_shown();
  navigation_.set_catalogue(nullptr);
  navigation_.set_author_directory(nullptr);
  directories_.close_all();
  open_corpus(path);
}

void CMainFrame::offer_reload(const QString& file_name) {
  const QString changed = QStringLiteral("%1 在程式執行中被更改了").arg(file_name);
  directories_.add_problem({directories_.current() ? directories_.current()->path() : std::string(),
                            changed.toStdString() + "：顯示的仍是開啟時讀到的內容"});
  set_pane(0, idle_text());
  auto* box = new QMessageBox(QMessageBox::Warning, qs(kProductName),
                              changed + QStringLiteral("。目錄、檢索和經名-著者表用的仍是開啟時讀到的內容，"
                                                       "可能已與檔案不符。\n\n要重新載入語料嗎？"),
                              QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("dataChanged"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  QPushButton* reload = box->addButton(QStringLiteral("重新載入"), QMessageBox::AcceptRole);
  box->addButton(QStringLiteral("稍後"), QMessageBox::RejectRole);
  box->setDefaultButton(reload);
  // Reloaded once the box is gone: the reload replaces what the box's
  // parent shows.
  connect(box, &QMessageBox::buttonClicked, this, [this, reload](QAbstractButton* button) {
    if (button == reload) QTimer::singleShot(0, this, [this] { reload_corpus(); });
  });
  box->show();
}

// Mapping a new window is a round trip to the display server: the page
// reaches the screen only once the window is exposed, so that is waited
// for (a quarter of a second at most), then what is queued is painted.
void CMainFrame::paint_before_going_on() {
  QElapsedTimer waited;
  waited.start();
  QTimer wake;  // WaitForMoreEvents must end even if nothing comes
  wake.start(20);
  while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 250)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A file that cannot be used is named at once, in a dialog that does not
// hold up the window (what can be shown is shown behind it), and stays
// named in pane 0 after the dialog is closed.
void CMainFrame::report_data_problems() {
  const std::vector<DataProblem>& problems = directories_.problems();
  if (problems.empty()) return;
  auto* box = new QMessageBox(QMessageBox::Warning, qs(kProductName), qs(data_problems_dialog_text(problems)),
                              QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("dataProblems"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  // Shown once the event loop runs, after the frame itself is on screen.
  // The box stays above the frame, but the keyboard stays with the frame
  // (not every platform honours the attribute): its commands and the
  // reading pane work while the box is open.
  QTimer::singleShot(0, box, [this, box] {
    box->show();
    activateWindow();
  });
}

// The tree's first-leaf rule only picks a text when the top part opens by
// itself (a dictionary catalogue); for the others it selects the top item,
// which opens nothing. The frame then opens the first part of the first
// text, so that every corpus starts with a text on screen.
void CMainFrame::open_first_text() {
  if (!directories_.current() || navigation_.current_text() >= 0) return;
  navigation_.hits().active = false;
  navigation_.show_part(0, 0);
}

void CMainFrame::show_part(int text, int part) {
  navigation_.show_part(text, part);
  update_command_ui();
}

void CMainFrame::select_line(NavigationModel::ListKind kind, int directory, int line) {
  navigation_.select_line(kind, directory, line);
  update_command_ui();
}

// ---- the navigation model's view ----

TReadingView& CMainFrame::reading_control() { return text_view_->reading_control(); }

void CMainFrame::reset_start_line() { reading_control().reset_start_line(); }

std::vector<int32_t> CMainFrame::render_part(const std::u16string& part_text) {
  research_->before_render();  // the history keeps the part being left
  // The keyboard focus stays where the reader put it: the tree or a grid
  // goes on walking with the arrow keys while the pane shows each text.
  TReadingView& view = reading_control();
  view.set_picture_folder(navigation_.data_folder(), navigation_.picture_folder());
  std::vector<int32_t> positions = view.show_part(part_text, &navigation_.hits());
  set_pane(0, idle_text());
  // A scan beside the text turns to this text's page.
  if (window_switch_ == 1) scans_->follow_text(navigation_.target_line());
  return positions;
}

void CMainFrame::scroll_to_position(int position) {
  TReadingView& view = reading_control();
  if (position >= 0) return view.scroll_to_context(position);
  view.line_scroll(-view.first_visible_line());
}

void CMainFrame::select_tree_element(int kind, int index) { browse_->tree()->select_element(kind, index); }

// Where the text would be: why it is not there, also in pane 0.
void CMainFrame::show_unreadable(const std::u16string& why) {
  TReadingView& view = reading_control();
  view.reset_start_line();
  view.show_part(u"（無法顯示：" + why + u"）", nullptr);
  set_pane(0, qs(why));
}

// ---- the browsing panels' host ----

void CMainFrame::show_message(const QString& text) {
  QMessageBox box(QMessageBox::Information, qs(kProductName), text, QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("message"));
  box.exec();
}

void CMainFrame::activate_results_page() {
  list_tab_->activate_page(result_page_);
  research_->results_shown();
  statistics_->results_shown();
  // The search dropped the hits of the text on screen: it is shown again
  // without them, where it stood.
  if (!reading_pane().hit_positions().empty()) reading_pane().reshow();
  update_command_ui();
}

void CMainFrame::activate_title_author_page() { list_tab_->activate_page(title_author_page_); }

void CMainFrame::grid_filled() { on_list_page_changed(list_tab_->active_index()); }

bool CMainFrame::run_search_command() {
  on_command(cmd::kSearch);
  return true;
}

void CMainFrame::line_opened() { update_command_ui(); }

void CMainFrame::open_volume(TLine* line, int volume) { scans_->open_volume(line, volume, author_directory()); }

void CMainFrame::open_edition(int edition, TLine* line) { scans_->open_edition(edition, line, author_directory()); }

// ---- the scanned editions' host ----

void CMainFrame::show_status_note(const QString& text) { statusBar()->showMessage(text, 5000); }

void CMainFrame::show_reader_pane() {
  if (window_switch_ != 1) switch_window(1);
  update_command_ui();
}

void CMainFrame::editions_changed() {
  const std::vector<std::pair<int, QString>> entries = scans_->menu_entries();
  browse_->tree()->set_edition_entries(entries);
  browse_->title_author_grid()->set_edition_entries(entries);
  browse_->result_grid()->set_edition_entries(entries);
  // Captions carry the missing marks the walk may have changed.
  browse_->tree()->refresh_captions();
  browse_->tree()->viewport()->update();
}

// ---- the research tools' host ----

CFShowPane& CMainFrame::reading_pane() { return text_view_->pane(); }

int CMainFrame::add_list_page(QWidget* page, const QString& caption) { return list_tab_->add_page(page, caption); }

int CMainFrame::add_catalogue_page(QWidget* page, const QString& caption) {
  return catalogue_tab_->add_page(page, caption);
}

void CMainFrame::show_page(QWidget* page) {
  for (auto [bar, tab] : {std::pair<CCoolBar*, CCoolTabCtrl*>{catalogue_bar_, catalogue_tab_}, {list_bar_, list_tab_}}) {
    const int index = tab->indexOf(page);
    if (index < 0) continue;
    bar->show();
    tab->activate_page(index);
    return;
  }
}

void CMainFrame::set_concordance_page(QWidget* page) { concordance_->set_page(page); }

bool CMainFrame::concordance_in_centre() const { return concordance_->in_centre(); }

void CMainFrame::set_concordance_in_centre(bool in_centre) { concordance_->set_in_centre(in_centre); }

void CMainFrame::show_concordance() { concordance_->show_page(); }

void CMainFrame::show_text() { concordance_->show_text(); }

void CMainFrame::show_note(const QString& text, int milliseconds) { statusBar()->showMessage(text, milliseconds); }

// ---- commands ----

QAction* CMainFrame::action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QToolButton* CMainFrame::tool_button(int id) const {
  QAction* action = this->action(id);
  return action ? qobject_cast<QToolButton*>(tool_bar_->widgetForAction(action)) : nullptr;
}

FrameState CMainFrame::frame_state() const {
  FrameState s;
  s.catalogue_current = directories_.current() != nullptr;
  s.tool_bar_visible = !tool_bar_->isHidden();
  s.status_bar_visible = !statusBar()->isHidden();
  s.catalogue_bar_visible = !catalogue_bar_->isHidden();
  s.list_bar_visible = !list_bar_->isHidden();
  s.window_switch = window_switch_;
  s.can_first = navigation_.can_first();
  s.can_next = navigation_.can_next();
  // F3 and F4 go on across the texts of the result list.
  s.can_next_hit = research_ ? research_->can_next_hit() : navigation_.can_next_hit();
  s.can_previous_hit = research_ ? research_->can_previous_hit() : navigation_.can_previous_hit();
  return s;
}

void CMainFrame::update_command_ui() {
  if (hit_pane_) {
    hit_pane_->setText(hit_status_text(navigation_.hits()));
    hit_pane_->setVisible(!hit_pane_->text().isEmpty());
  }
  const FrameState state = frame_state();
  for (auto& [id, action] : actions_) {
    const CommandStatus status = command_status(id, state);
    action->setEnabled(status.enabled);
    action->setCheckable(status.checkable);
    if (status.checkable) action->setChecked(status.checked);
  }
}

void CMainFrame::on_command(int id) {
  if (!command_status(id, frame_state()).enabled) return;
  switch (id) {
    case cmd::kExit: close(); return;
    case cmd::kToolBar: tool_bar_->setVisible(tool_bar_->isHidden()); break;
    case cmd::kStatusBar: statusBar()->setVisible(statusBar()->isHidden()); break;
    case cmd::kCatalogueBar: catalogue_bar_->setVisible(catalogue_bar_->isHidden()); break;
    case cmd::kListBar: list_bar_->setVisible(list_bar_->isHidden()); break;
    case cmd::kSwitchWindow:
      switch_window(window_switch_ == 0 ? 1 : 0);
      break;
    case cmd::kFonts: break;  // the button itself does nothing; its arrow opens the pop-up
    case cmd::kCatalogueFont: fonts_->edit_catalogue_font(); break;
    case cmd::kBodyFont:
    case cmd::kTitleFont:
    case cmd::kNoteFont: fonts_->edit_text_font(id); break;
    case cmd::kInternet:
    case cmd::kWebFirst:
    case cmd::kWebSecond:
      open_web_link(id);
      break;
    case cmd::kAbout:
      show_about();
      break;
    case cmd::kReaderSettings: scans_->edit_readers(); break;
    case cmd::kEditionFolders:
      if (directories_.count() > 0 && directories_.current()) scans_->edit_folders();
      break;
    case cmd::kFirstText: navigation_.first(); break;
    case cmd::kPreviousText: navigation_.previous(); break;
    case cmd::kNextText: navigation_.next(); break;
    case cmd::kLastText: navigation_.last(); break;
    case cmd::kNextHit: research_->next_hit(); break;
    case cmd::kPreviousHit: research_->previous_hit(); break;
    case cmd::kSearch: browse_->run_search(); break;
    default: break;
  }
  update_command_ui();
}

// State 0 shows the text alone; state 1 the text and the scan, both in
// view, in the splitter's orientation.
void CMainFrame::switch_window(int state) {
  const int total =
      std::max(splitter_->orientation() == Qt::Horizontal ? splitter_->width() : splitter_->height(), 2);
  if (state == 1) {
    const int text = static_cast<int>(total * kTextShareBesideScan);
    splitter_->setSizes({text, total - text});
  } else {
    splitter_->setSizes({total, 0});
  }
  window_switch_ = state;
}

ScanSplit CMainFrame::scan_split() const {
  return splitter_->orientation() == Qt::Horizontal ? kScanBesideText : kScanUnderText;
}

void CMainFrame::set_scan_split(ScanSplit split) {
  const Qt::Orientation orientation = split == kScanUnderText ? Qt::Vertical : Qt::Horizontal;
  if (orientation != splitter_->orientation()) {
    splitter_->setOrientation(orientation);
    switch_window(window_switch_);
  }
  if (scan_under_text_) scan_under_text_->setChecked(split == kScanUnderText);
}

void CMainFrame::open_web_link(int command) {
  if (const WebLink* link = web_link(command)) {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(link->url.data(), static_cast<qsizetype>(link->url.size()))));
  }
}

// The keys of any desktop program beside the system's own accelerators
// (Ctrl+Q to quit, Shift+F3 for the previous hit as F4), and 幫助's guide
// (F1) and list of keys.
void CMainFrame::add_help_entries() {
  actions_.at(cmd::kExit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  actions_.at(cmd::kPreviousHit)->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::SHIFT | Qt::Key_F3)});
  QMenu* help = menus_.back();
  QAction* about = help->actions().isEmpty() ? nullptr : help->actions().front();
  auto* guide = new QAction(QStringLiteral("使用說明(&G)"), this);
  guide->setObjectName(QStringLiteral("guide"));
  guide->setShortcut(QKeySequence::HelpContents);
  guide->setShortcutContext(Qt::WindowShortcut);
  connect(guide, &QAction::triggered, this, [this] {
    CDlgHelp dialog(this);
    dialog.exec();
  });
  auto* keys = new QAction(QStringLiteral("快捷鍵一覽(&K)"), this);
  keys->setObjectName(QStringLiteral("shortcutList"));
  connect(keys, &QAction::triggered, this, [this] {
    CDlgShortcuts dialog(shortcut_entries(findChildren<QAction*>()), this);
    dialog.exec();
  });
  addAction(guide);
  help->insertAction(about, guide);
  help->insertAction(about, keys);
  help->insertSeparator(about);
}

void CMainFrame::show_about() {
  CDlgAbout about(application_folder_, this);
  about.exec();
}

void CMainFrame::search_for_text(const QString& term) {
  if (!command_status(cmd::kSearch, frame_state()).enabled) return;
  browse_->search_for_text(term);
  update_command_ui();
}

// ---- status bar ----

// Pane 0: a data problem while there is one; otherwise the text on screen,
// where it stands in the catalogue and the zoom ("《關雎》 詩經 › 國风 ›
// 詩經国风周南　100%"); before any text, the catalogue's name.
QString CMainFrame::idle_text() const {
  const std::u16string problems = data_problems_status_text(directories_.problems());
  if (!problems.empty()) return qs(problems);
  const DDir* catalogue = directories_.current();
  const TLine* line = catalogue ? catalogue->line(navigation_.target_line()) : nullptr;
  if (!line || navigation_.current_text() < 0) return qs(idle_status_text(directories_.status_catalogue()));
  QStringList place;
  for (const TElement* e = line->parent(); e && e->parent(); e = e->parent()) place.prepend(qs(e->name()));
  QString text = QStringLiteral("《%1》").arg(qs(plain_text_title(*catalogue, *line)));
  if (!place.isEmpty()) text += QStringLiteral(" ") + place.join(QStringLiteral(" › "));
  if (zoom_) text += QStringLiteral("　%1%").arg(zoom_->percent());
  return text;
}

void CMainFrame::set_pane(int pane, const QString& text) {
  if (pane >= 0 && pane < 3) panes_[pane]->setText(text);
}

QString CMainFrame::hit_pane_text() const { return hit_pane_ ? hit_pane_->text() : QString(); }

QString CMainFrame::pane_text(int pane) const { return pane >= 0 && pane < 3 ? panes_[pane]->text() : QString(); }

int CMainFrame::title_author_rows() const { return browse_->title_author_grid()->row_count(); }

void CMainFrame::on_list_page_changed(int index) {
  if (index == title_author_page_) {
    set_pane(2, qs(title_author_pane_text(title_author_rows())));
  } else {
    set_pane(2, qs(result_pane_text(browse_->search().status_text())));
  }
}

// ---- shutdown ----

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // A new palette on the tool bar (the desktop switched to a dark theme,
  // say): the drawn tool icons take its text colour. The lists and the pane
  // follow the palette by themselves.
  if (watched == tool_bar_ && event->type() == QEvent::PaletteChange) refresh_tool_icons();
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::refresh_tool_icons() {
  for (auto& [id, action] : actions_) {
    const QIcon icon = tool_icon(id, tool_bar_ ? tool_bar_->palette() : palette());
    if (!icon.isNull()) action->setIcon(icon);
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  fonts_->unregister_glyph_font();
  scans_->close_catalogue();
  navigation_.book().close();
  // Once per run, whatever closes the frame; a failure is reported and
  // does not keep the frame open.
  if (!settings_->save_once()) {
    show_message(QStringLiteral("設置無法保存到 %1").arg(QString::fromStdString(settings_->path())));
  }
  event->accept();
}

}  // namespace corvel
