/*
 * Builds the scope menu afresh each time it opens, from the scope state, the corpus's author table
 * and the two source callbacks, so ticks and names match the state at that moment. A pick reaches
 * choose(), which changes the shared state, renews the caption and emits scope_changed(). Choosing
 * an author by name goes through a modal dialog first, and cancelling it leaves the state
 * untouched. The state is held by reference and must outlive the button.
 */
#include "shell/search/scope_button.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <set>

#include "corpus/catalogue/dir_base.h"
#include "shell/search/search_scope_state.h"
#include "text/fold.h"

namespace corvel {
namespace {

// Copies the characters, so the result may outlive the view; the length is passed, so no
// terminating zero is needed.
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

ScopeTerm named(ScopeKind kind, std::u16string name) {
  ScopeTerm t;
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

// The dialog that picks an author of the table by name: typing narrows the
// list to the names that hold what is typed (either script).
class AuthorChooser : public QDialog {
 public:
  AuthorChooser(const std::vector<std::u16string>& names, QWidget* parent) : QDialog(parent), names_(names) {
    setWindowTitle(QStringLiteral("選擇著者"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("著者名（輸入以篩選）："), this));
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("author_filter"));
    layout->addWidget(filter_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("author_choices"));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
    // Key events go to the focused field before the dialog, so Up and Down have to be caught on
    // the field itself.
    filter_->installEventFilter(this);
    // An empty filter field sends no textChanged, so the first listing has to be asked for here.
    fill();
    resize(320, 420);
  }
  // Empty when the filter leaves no name listed; the caller takes that as no choice.
  std::u16string chosen() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->text().toStdU16String() : std::u16string();
  }

 protected:
  // Up and Down in the filter move through the list, so the keyboard never
  // has to leave the line being typed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // With 3 rows and row 2 current, Down gives 3 and is ignored; an empty list has current
        // row -1, so Down gives 0, which is not below a count of 0. The key is swallowed in either
        // case.
        const int row = list_->currentRow() + (key == Qt::Key_Down ? 1 : -1);
        if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  void fill() {
    // A few thousand names at most are listed: enough to pick from, and
    // cheap to refill on every key.
    constexpr int kListed = 2000;
    list_->clear();
    // Both sides are folded before comparing, and an empty filter lets every name through.
    const std::u16string wanted = fold(filter_->text().toStdU16String());
    for (const std::u16string& n : names_) {
      if (!wanted.empty() && fold(n).find(wanted) == std::u16string::npos) continue;
      list_->addItem(qs(n));
      // The limit counts matches, not names looked at, so a name past the first 2000 is reached by
      // typing more of it.
      if (list_->count() >= kListed) break;
    }
    // Clearing the list lost the current row; selecting the first match lets OK take it without a
    // further key.
    if (list_->count() > 0) list_->setCurrentRow(0);
  }
  // A reference, not a copy: the caller's vector must live as long as the dialog.
  const std::vector<std::u16string>& names_;
  QLineEdit* filter_;
  QListWidget* list_;
};

}  // namespace

ScopeButton::ScopeButton(SearchScopeState& state, QWidget* parent)
    : QToolButton(parent), state_(state), menu_(new QMenu(this)) {
  setObjectName(QStringLiteral("scope_button"));
  setAccessibleName(QStringLiteral("檢索範圍"));
  setToolTip(QStringLiteral("檢索範圍：全部、目錄樹選定的節點、朝代或著者"));
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setMenu(menu_);
  menu_->setObjectName(QStringLiteral("scope_menu"));
  connect(menu_, &QMenu::aboutToShow, this, &ScopeButton::fill_menu);
  refresh();
}

// The callbacks are only stored here and run each time the menu opens, so whatever they capture
// must still be alive then. Either may be empty, which counts as nothing selected.
void ScopeButton::set_sources(std::function<std::optional<ScopeTerm>()> tree_node,
                              std::function<std::optional<ScopeTerm>()> browsed_author) {
  tree_node_ = std::move(tree_node);
  browsed_author_ = std::move(browsed_author);
}

void ScopeButton::refresh() {
  const std::u16string label = state_.label();
  // The prefix counts towards the twelve-character width: it takes about three, leaving about nine
  // for the label. A longer label loses its middle and keeps both ends.
  const QString full = QStringLiteral("範圍：") + (label.empty() ? QStringLiteral("全部") : qs(label));
  // Every text is searched: the button says only 範圍, leaving the search
  // box its width. A scope is named, as much as the tool bar has room for;
  // the whole of it is in the tip.
  setText(label.empty() ? QStringLiteral("範圍")
                        : fontMetrics().elidedText(full, Qt::ElideMiddle, fontMetrics().horizontalAdvance(QChar(0x4E2D)) * 12));
  setToolTip(QStringLiteral("檢索範圍：") + (label.empty() ? QStringLiteral("全部") : qs(label)));
}

// A term wins over a slot to clear; with neither, the whole scope is cleared. So choose(nullopt,
// kDynasty) drops the dynasty alone, while choose(nullopt) drops everything. The caption is
// renewed before the signal, which is sent even when the same term is picked again.
void ScopeButton::choose(std::optional<ScopeTerm> term, std::optional<ScopeKind> cleared) {
  if (term) state_.set_term(std::move(*term));
  else if (cleared) state_.clear_slot(*cleared);
  else state_.clear();
  refresh();
  emit scope_changed();
}

void ScopeButton::fill_menu() {
  menu_->clear();
  QAction* all = menu_->addAction(QStringLiteral("全部(&A)"), this, [this] { choose(std::nullopt); });
  all->setCheckable(true);
  all->setChecked(state_.everything());
  menu_->addSeparator();

  // The tree's node.
  const std::optional<ScopeTerm> node = tree_node_ ? tree_node_() : std::nullopt;
  const ScopeTerm* tree_term = state_.term(ScopeKind::kCollection);
  QString node_text = QStringLiteral("目錄樹選定的節點(&T)");
  if (node && corpus_) node_text = QStringLiteral("目錄樹：%1(&T)").arg(qs(scope_term_label(*corpus_, *node)));
  // The node is captured by value because the action fires after this function has returned. An
  // empty node would make choose() clear the whole scope, so the entry is disabled when nothing is
  // selected.
  QAction* tree = menu_->addAction(node_text, this, [this, node] { choose(node); });
  tree->setEnabled(node.has_value());
  // The term in force may differ from the node selected in the tree now, so it is named in its own
  // entry.
  if (tree_term) {
    menu_->addAction(QStringLiteral("不限目錄（現為 %1）").arg(corpus_ ? qs(scope_term_label(*corpus_, *tree_term)) : QString()),
                     this, [this] { choose(std::nullopt, ScopeKind::kCollection); });
  }

  // Dynasties of the author table, in its order.
  QMenu* dynasties = menu_->addMenu(QStringLiteral("朝代(&D)"));
  dynasties->setObjectName(QStringLiteral("scope_dynasties"));
  const ScopeTerm* dynasty_term = state_.term(ScopeKind::kDynasty);
  QAction* any_dynasty = dynasties->addAction(QStringLiteral("不限朝代"), this, [this] { choose(std::nullopt, ScopeKind::kDynasty); });
  any_dynasty->setCheckable(true);
  any_dynasty->setChecked(!dynasty_term);
  dynasties->addSeparator();
  if (corpus_) {
    for (const DynastyEntry& d : corpus_->author_table().dynasties) {
      QAction* a = dynasties->addAction(qs(d.name), this, [this, name = d.name] { choose(named(ScopeKind::kDynasty, name)); });
      a->setCheckable(true);
      a->setChecked(dynasty_term && dynasty_term->name == d.name);
    }
  }

  // Authors.
  QMenu* authors = menu_->addMenu(QStringLiteral("著者(&U)"));
  authors->setObjectName(QStringLiteral("scope_authors"));
  const std::optional<ScopeTerm> browsed = browsed_author_ ? browsed_author_() : std::nullopt;
  QAction* from_browser = authors->addAction(
      browsed ? QStringLiteral("著者表選定：%1").arg(qs(browsed->name)) : QStringLiteral("著者表選定的著者"), this,
      [this, browsed] { choose(browsed); });
  // Disabled for the same reason as the tree entry: an empty term would clear every slot.
  from_browser->setEnabled(browsed.has_value());
  authors->addAction(QStringLiteral("按名稱選擇著者(&N)..."), this, &ScopeButton::choose_author_by_name);
  if (state_.term(ScopeKind::kAuthor))
    authors->addAction(QStringLiteral("不限著者（現為 %1）").arg(qs(state_.term(ScopeKind::kAuthor)->name)), this,
                       [this] { choose(std::nullopt, ScopeKind::kAuthor); });
}

void ScopeButton::choose_author_by_name() {
  if (!corpus_) return;
  std::vector<std::u16string> names;
  // A name may stand under several dynasties. The set drops repeats while the vector keeps the
  // table's order: A, B, A is offered as A, B.
  std::set<std::u16string> seen;
  for (const DynastyEntry& d : corpus_->author_table().dynasties)
    for (const AuthorEntry& a : d.authors)
      if (seen.insert(a.name).second) names.push_back(a.name);
  AuthorChooser chooser(names, window());
  if (chooser.exec() != QDialog::Accepted || chooser.chosen().empty()) return;
  choose(named(ScopeKind::kAuthor, chooser.chosen()));
}

}  // namespace corvel
