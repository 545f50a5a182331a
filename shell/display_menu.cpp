/*
 * Adds the variant and script submenus to the view menu and carries a choice through to the
 * display. Both submenus are built by add_choices from a table whose order matches the stored
 * action array, so action_of can find an action by its table index. Menu clicks and direct calls
 * meet in the same setters, which move the check mark, stop if nothing changed, and otherwise
 * store the choice before telling the pane. The variant choice is a member here, while the script
 * choice is read and written through display_script and set_display_script.
 */
#include "shell/display_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "shell/fshow_pane.h"
#include "shell/reading_zoom.h"

namespace corvel {
namespace {

// One entry of a choice submenu: the choice, its caption and status tip.
template <typename Choice>
struct ChoiceEntry {
  Choice choice;
  const char16_t* text;
  const char16_t* tip;
};

// The character choices of the display settings, in their order there.
constexpr ChoiceEntry<VariantChoice> kVariantEntries[] = {
    {VariantChoice::kBoth, u"[底本用字>修訂用字](&B)", u"異文並列：底本用字與修訂用字"},
    {VariantChoice::kBaseOnly, u"底本用字(&O)", u"只顯示底本用字"},
    {VariantChoice::kRevisedOnly, u"修訂用字(&R)", u"只顯示修訂用字"},
};

constexpr ChoiceEntry<ScriptChoice> kScriptEntries[] = {
    {ScriptChoice::kStored, u"原字(&S)", u"按存儲的字形顯示"},
    {ScriptChoice::kTraditional, u"繁體(&T)", u"以繁體字顯示正文、列表和目錄"},
    {ScriptChoice::kSimplified, u"簡體(&J)", u"以簡體字顯示正文、列表和目錄"},
};

// Fills `menu` with the entries as exclusive, checkable actions named
// `name` + their place, `current` checked; choosing one calls choose.
template <typename Choice, size_t N, typename Choose>
void add_choices(QMenu& menu, QObject& owner, const QString& name, const ChoiceEntry<Choice> (&entries)[N],
                 Choice current, QAction* (&actions)[N], Choose choose) {
  auto* group = new QActionGroup(&owner);
  group->setExclusive(true);
  for (size_t i = 0; i < N; ++i) {
    const ChoiceEntry<Choice>& e = entries[i];
    QAction* action = menu.addAction(QString::fromUtf16(e.text));
    action->setObjectName(name + QString::number(i));
    action->setCheckable(true);
    action->setChecked(e.choice == current);
    action->setStatusTip(QString::fromUtf16(e.tip));
    group->addAction(action);
    actions[i] = action;
    // Connected to triggered, which setChecked does not emit, so the setters can move the check
    // mark without calling themselves again. The choice is captured by value because e ends with
    // the loop pass.
    QObject::connect(action, &QAction::triggered, &owner, [choose, choice = e.choice] { choose(choice); });
  }
}

template <typename Choice, size_t N>
QAction* action_of(const ChoiceEntry<Choice> (&entries)[N], QAction* const (&actions)[N], Choice choice) {
  // entries and actions run in parallel, filled by add_choices; a choice outside the table gives
  // null, which the setters check for.
  for (size_t i = 0; i < N; ++i)
    if (entries[i].choice == choice) return actions[i];
  return nullptr;
}

}  // namespace

DisplayMenu::DisplayMenu(QMenu& view_menu, CFShowPane& pane, QObject* parent)
    : QObject(parent), view_menu_(view_menu), pane_(pane) {
  view_menu.addSeparator();
  QMenu* variants = view_menu.addMenu(QStringLiteral("異文顯示(&Y)"));
  variants->setObjectName(QStringLiteral("variant_menu"));
  add_choices(*variants, *this, QStringLiteral("variant_choice"), kVariantEntries, variant_choice_, variant_actions_,
              [this](VariantChoice choice) { set_variant_choice(choice); });
  QMenu* scripts = view_menu.addMenu(QStringLiteral("顯示簡體(&J)"));
  scripts->setObjectName(QStringLiteral("script_menu"));
  add_choices(*scripts, *this, QStringLiteral("script_choice"), kScriptEntries, display_script(), script_actions_,
              [this](ScriptChoice choice) { set_script_choice(choice); });
}

QAction* DisplayMenu::script_action(ScriptChoice choice) const {
  return action_of(kScriptEntries, script_actions_, choice);
}

void DisplayMenu::set_script_choice(ScriptChoice choice) {
  // Done before the early return, so the mark agrees with the setting even when the choice is
  // unchanged; the exclusive group unchecks the other entries.
  if (QAction* a = script_action(choice)) a->setChecked(true);
  if (choice == display_script()) return;
  // The pane's call below takes no argument, so the new script has to be set before it. The
  // browsing refresh is optional and comes last.
  set_display_script(choice);
  pane_.apply_display_script();
  if (refresh_browsing_) refresh_browsing_();
}

void DisplayMenu::add_zoom_actions(ReadingZoom& zoom) {
  view_menu_.addSeparator();
  // addAction does not take ownership, so the menu only shows these actions and does not delete
  // them.
  for (QAction* a : {zoom.zoom_in_action(), zoom.zoom_out_action(), zoom.reset_action()}) view_menu_.addAction(a);
}

QAction* DisplayMenu::variant_action(VariantChoice choice) const {
  return action_of(kVariantEntries, variant_actions_, choice);
}

void DisplayMenu::set_variant_choice(VariantChoice choice) {
  if (QAction* a = variant_action(choice)) a->setChecked(true);
  // Choosing the entry already in force ends here, and the pane is not called.
  if (choice == variant_choice_) return;
  variant_choice_ = choice;
  pane_.set_variant_choice(choice);
}

}  // namespace corvel
