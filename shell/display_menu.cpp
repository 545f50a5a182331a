#include "shell/display_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "shell/fshow_pane.h"
#include "shell/reading_zoom.h"

namespace corvel {
namespace {

struct VariantEntry {
  VariantChoice choice;
  const char16_t* text;
  const char16_t* tip;
};

// The character choices of the display settings, in their order there.
constexpr VariantEntry kVariantEntries[] = {
    {VariantChoice::kBoth, u"[底本用字>修訂用字](&B)", u"異文並列：底本用字與修訂用字"},
    {VariantChoice::kBaseOnly, u"底本用字(&O)", u"只顯示底本用字"},
    {VariantChoice::kRevisedOnly, u"修訂用字(&R)", u"只顯示修訂用字"},
};

struct ScriptEntry {
  ScriptChoice choice;
  const char16_t* text;
  const char16_t* tip;
};

constexpr ScriptEntry kScriptEntries[] = {
    {ScriptChoice::kStored, u"原字(&S)", u"按存儲的字形顯示"},
    {ScriptChoice::kTraditional, u"繁體(&T)", u"以繁體字顯示正文、列表和目錄"},
    {ScriptChoice::kSimplified, u"簡體(&J)", u"以簡體字顯示正文、列表和目錄"},
};

}  // namespace

DisplayMenu::DisplayMenu(QMenu& view_menu, CFShowPane& pane, QObject* parent)
    : QObject(parent), view_menu_(view_menu), pane_(pane) {
  view_menu.addSeparator();
  QMenu* variants = view_menu.addMenu(QStringLiteral("異文顯示(&Y)"));
  variants->setObjectName(QStringLiteral("variant_menu"));
  variant_group_ = new QActionGroup(this);
  variant_group_->setExclusive(true);
  for (size_t i = 0; i < std::size(kVariantEntries); ++i) {
    const VariantEntry& e = kVariantEntries[i];
    QAction* action = variants->addAction(QString::fromUtf16(e.text));
    action->setObjectName(QStringLiteral("variant_choice%1").arg(i));
    action->setCheckable(true);
    action->setChecked(e.choice == variant_choice_);
    action->setStatusTip(QString::fromUtf16(e.tip));
    variant_group_->addAction(action);
    variant_actions_[i] = action;
    connect(action, &QAction::triggered, this, [this, choice = e.choice] { set_variant_choice(choice); });
  }
  QMenu* scripts = view_menu.addMenu(QStringLiteral("顯示簡體(&J)"));
  scripts->setObjectName(QStringLiteral("script_menu"));
  auto* script_group = new QActionGroup(this);
  script_group->setExclusive(true);
  for (size_t i = 0; i < std::size(kScriptEntries); ++i) {
    const ScriptEntry& e = kScriptEntries[i];
    QAction* action = scripts->addAction(QString::fromUtf16(e.text));
    action->setObjectName(QStringLiteral("script_choice%1").arg(i));
    action->setCheckable(true);
    action->setChecked(e.choice == display_script());
    action->setStatusTip(QString::fromUtf16(e.tip));
    script_group->addAction(action);
    script_actions_[i] = action;
    connect(action, &QAction::triggered, this, [this, choice = e.choice] { set_script_choice(choice); });
  }
}

QAction* DisplayMenu::script_action(ScriptChoice choice) const {
  for (size_t i = 0; i < std::size(kScriptEntries); ++i)
    if (kScriptEntries[i].choice == choice) return script_actions_[i];
  return nullptr;
}

void DisplayMenu::set_script_choice(ScriptChoice choice) {
  if (QAction* a = script_action(choice)) a->setChecked(true);
  if (choice == display_script()) return;
  set_display_script(choice);
  pane_.ApplyDisplayScript();
  if (refresh_browsing_) refresh_browsing_();
}

void DisplayMenu::AddZoomActions(ReadingZoom& zoom) {
  view_menu_.addSeparator();
  for (QAction* a : {zoom.zoom_in_action(), zoom.zoom_out_action(), zoom.reset_action()}) view_menu_.addAction(a);
}

QAction* DisplayMenu::variant_action(VariantChoice choice) const {
  for (size_t i = 0; i < std::size(kVariantEntries); ++i)
    if (kVariantEntries[i].choice == choice) return variant_actions_[i];
  return nullptr;
}

void DisplayMenu::set_variant_choice(VariantChoice choice) {
  if (QAction* a = variant_action(choice)) a->setChecked(true);
  if (choice == variant_choice_) return;
  variant_choice_ = choice;
  pane_.SetVariantChoice(choice);
}

}  // namespace corvel
