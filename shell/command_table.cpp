/*
 * Defines the frame's commands, menus, tool bar, shortcuts and web links as constant tables, and
 * works out a command's state from them. The tables refer to one another by command number: a menu
 * item or button holds only the number, and find_command() leads from it to the texts and rules.
 * command_status() applies those rules to a FrameState passed in by the caller and keeps nothing
 * between calls. The spans and pointers handed out refer to static storage, so they stay valid for
 * the life of the program.
 */
#include "shell/command_table.h"

#include <algorithm>
#include <array>

namespace corvel {
namespace {

using R = EnableRule;
using C = CheckRule;

// Each row gives the number, the prompt and tool tip split by a newline, the enable rule and the
// check rule. The array's size is deduced, so a new row needs no count changed. Numbers must be
// unique, because find_command() stops at the first match.
constexpr std::array kCommands{
    CommandInfo{cmd::kExit, u"退出應用程序；提示保存文檔\n退出", R::kAlways, C::kNone},
    CommandInfo{cmd::kToolBar, u"顯示或隐藏工具欄\n切換工具欄", R::kAlways, C::kToolBarVisible},
    CommandInfo{cmd::kStatusBar, u"顯示或隐藏狀態欄\n切換狀態欄", R::kAlways, C::kStatusBarVisible},
    CommandInfo{cmd::kCatalogueBar, u"顯示或隐藏目錄欄\n目錄欄", R::kAlways, C::kCatalogueBarVisible},
    CommandInfo{cmd::kListBar, u"顯示或隐藏列表欄\n列表欄", R::kAlways, C::kListBarVisible},
    CommandInfo{cmd::kSwitchWindow, u"在文本和内嵌閲讀器窗口之間切換\n切換窗口", R::kAlways, C::kTextViewShown},
    CommandInfo{cmd::kReaderSettings, u"設置閱讀器\n設置閱讀器", R::kAlways, C::kNone},
    CommandInfo{cmd::kEditionFolders, u"設置掃瞄本文件夾\n文件夾", R::kCatalogueCurrent, C::kNone},
    CommandInfo{cmd::kCatalogueFont, u"設置目錄欄字體\n目錄字體", R::kAlways, C::kNone},
    CommandInfo{cmd::kBodyFont, u"設置正文字體\n正文字體", R::kAlways, C::kNone},
    CommandInfo{cmd::kTitleFont, u"設置標題字體\n標題字體", R::kAlways, C::kNone},
    CommandInfo{cmd::kNoteFont, u"設置註文字體\n註文字體", R::kAlways, C::kNone},
    CommandInfo{cmd::kFonts, u"設置字體\n字體", R::kAlways, C::kNone},
    CommandInfo{cmd::kInternet, u"連接因特網\n因特網", R::kAlways, C::kNone},
    CommandInfo{cmd::kWebSecond, u"", R::kAlways, C::kNone},
    CommandInfo{cmd::kWebFirst, u"", R::kAlways, C::kNone},
    CommandInfo{cmd::kAbout, u"顯示程序信息、版本號和版權\n關於", R::kAlways, C::kNone},
    CommandInfo{cmd::kFirstText, u"翻到第一篇\n首", R::kFirstOrPrevious, C::kNone},
    CommandInfo{cmd::kPreviousText, u"翻到上一篇\n前一篇", R::kFirstOrPrevious, C::kNone},
    CommandInfo{cmd::kNextText, u"翻到下一篇\n後一篇", R::kNextOrLast, C::kNone},
    CommandInfo{cmd::kLastText, u"翻到最後一篇\n尾", R::kNextOrLast, C::kNone},
    CommandInfo{cmd::kNextHit, u"", R::kNextHit, C::kNone},
    CommandInfo{cmd::kPreviousHit, u"", R::kPreviousHit, C::kNone},
    CommandInfo{cmd::kSearch, u"檢索\n檢索", R::kCatalogueCurrent, C::kNone},
};

constexpr std::array kFileMenu{MenuItem{u"退出(&X)", cmd::kExit}};
constexpr std::array kViewMenu{
    MenuItem{u"工具欄(&T)", cmd::kToolBar},       MenuItem{u"狀態欄(&S)", cmd::kStatusBar},
    MenuItem{u"目錄欄(&D)", cmd::kCatalogueBar},  MenuItem{u"列表欄(&L)", cmd::kListBar},
    MenuItem{u"窗口切換(&W)", cmd::kSwitchWindow},
};
constexpr std::array kSettingsMenu{
    MenuItem{u"閱讀器(&R)", cmd::kReaderSettings}, MenuItem{u"文件夾(&P)", cmd::kEditionFolders},
    MenuItem{u"目錄欄字體(&F)", cmd::kCatalogueFont}, MenuItem{u"標題字體(&T)", cmd::kTitleFont},
    MenuItem{u"正文字體(&W)", cmd::kBodyFont},     MenuItem{u"註文字體(&Z)", cmd::kNoteFont},
};
constexpr std::array kHelpMenu{MenuItem{u"關於本程序(&A)...", cmd::kAbout}};

// Each pop-up holds a span over one of the arrays above, not a copy. Those arrays must keep static
// storage for the spans to stay valid and for this table to be a constant.
constexpr std::array kMenuBar{
    MenuPopup{u"文件(&F)", kFileMenu},
    MenuPopup{u"視圖(&V)", kViewMenu},
    MenuPopup{u"設置(&S)", kSettingsMenu},
    MenuPopup{u"幫助(&H)", kHelpMenu},
};

// The same four font commands as in the settings menu, in the same order but with their own
// captions.
constexpr std::array kFontPopup{
    MenuItem{u"目錄欄字體", cmd::kCatalogueFont},
    MenuItem{u"標題字體(&F)", cmd::kTitleFont},
    MenuItem{u"正文字體(&F)", cmd::kBodyFont},
    MenuItem{u"註文字體(&F)", cmd::kNoteFont},
};

// The first address is a reference for the characters the texts are set
// in, the second a library of classical Chinese texts to read beside them.
constexpr std::array kWebLinks{
    WebLink{cmd::kWebFirst, u"Unicode 漢字數據庫", "https://www.unicode.org/charts/unihan.html"},
    WebLink{cmd::kWebSecond, u"中國哲學書電子化計劃", "https://ctext.org/"},
};

// The second link is listed first. Captions are picked by index and commands by name, so
// reordering kWebLinks without changing the indexes here would put a caption on the wrong command.
constexpr std::array kWebPopup{
    MenuItem{kWebLinks[1].caption, cmd::kWebSecond},
    MenuItem{kWebLinks[0].caption, cmd::kWebFirst},
};

// The two zeros are the width and drop height, which only the combo boxes use.
constexpr ToolPosition button(int command, bool drop_down = false) {
  return ToolPosition{ToolKind::kButton, command, drop_down, 0, 0};
}

// The order is the order on the bar. The two buttons marked `true` are the ones with a pop-up,
// font_popup() and web_popup(). The combo boxes carry command 0, which is not in kCommands and
// would come out of command_status() as disabled, so look at the kind before using the command.
constexpr std::array kToolBar{
    button(cmd::kReaderSettings),
    button(cmd::kEditionFolders),
    button(cmd::kFonts, true),
    button(cmd::kCatalogueBar),
    button(cmd::kSwitchWindow),
    button(cmd::kInternet, true),
    button(cmd::kAbout),
    button(cmd::kFirstText),
    button(cmd::kPreviousText),
    button(cmd::kNextText),
    button(cmd::kLastText),
    ToolPosition{ToolKind::kSearchKindCombo, 0, false, 100, 100},
    ToolPosition{ToolKind::kSearchTermCombo, 0, false, 200, 200},
    button(cmd::kSearch),
};

// The hit steps on F3 and F4 appear in neither the menus nor the tool bar, so among these tables
// the keys are their only way in.
constexpr std::array kAccelerators{
    Accelerator{AcceleratorKey::kHome, cmd::kFirstText},    Accelerator{AcceleratorKey::kPageUp, cmd::kPreviousText},
    Accelerator{AcceleratorKey::kPageDown, cmd::kNextText}, Accelerator{AcceleratorKey::kEnd, cmd::kLastText},
    Accelerator{AcceleratorKey::kF3, cmd::kNextHit},        Accelerator{AcceleratorKey::kF4, cmd::kPreviousHit},
};

}  // namespace

std::span<const CommandInfo> command_table() { return kCommands; }

const CommandInfo* find_command(int id) {
  // A linear scan, so the rows of kCommands need not be sorted by number.
  auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
  return it == kCommands.end() ? nullptr : &*it;
}

// Without a newline find() gives npos and the whole text is the prompt; an empty text gives an
// empty prompt.
std::u16string_view status_prompt(const CommandInfo& c) { return c.text.substr(0, c.text.find(u'\n')); }

std::u16string_view tool_tip(const CommandInfo& c) {
  size_t nl = c.text.find(u'\n');
  // The npos test is needed: npos + 1 wraps to 0, and the whole prompt would come back as the tool
  // tip.
  return nl == std::u16string_view::npos ? std::u16string_view{} : c.text.substr(nl + 1);
}

CommandStatus command_status(int id, const FrameState& s) {
  const CommandInfo* c = find_command(id);
  // The default status is disabled, not checkable and not checked.
  if (!c) return {};
  CommandStatus status;
  switch (c->enable) {
    case R::kAlways: status.enabled = true; break;
    case R::kCatalogueCurrent: status.enabled = s.catalogue_current; break;
    // Both flags are required, so a can_first left true after the catalogue is gone does not
    // enable the command. The hit rules below look only at their own flag.
    case R::kFirstOrPrevious: status.enabled = s.catalogue_current && s.can_first; break;
    case R::kNextOrLast: status.enabled = s.catalogue_current && s.can_next; break;
    case R::kNextHit: status.enabled = s.can_next_hit; break;
    case R::kPreviousHit: status.enabled = s.can_previous_hit; break;
  }
  // Checkable follows from the rule, not from the present state. With window_switch at 1,
  // kSwitchWindow is still checkable but not checked; at 0 it is both.
  status.checkable = c->check != C::kNone;
  switch (c->check) {
    case C::kNone: break;
    case C::kToolBarVisible: status.checked = s.tool_bar_visible; break;
    case C::kStatusBarVisible: status.checked = s.status_bar_visible; break;
    case C::kCatalogueBarVisible: status.checked = s.catalogue_bar_visible; break;
    case C::kListBarVisible: status.checked = s.list_bar_visible; break;
    case C::kTextViewShown: status.checked = s.window_switch == 0; break;
  }
  return status;
}

std::span<const MenuPopup> menu_bar() { return kMenuBar; }
std::span<const MenuItem> font_popup() { return kFontPopup; }
std::span<const MenuItem> web_popup() { return kWebPopup; }
std::span<const ToolPosition> tool_bar() { return kToolBar; }
std::span<const Accelerator> accelerators() { return kAccelerators; }

const WebLink* web_link(int command) {
  // The tool bar's web button has no row of its own in kWebLinks, so 44006 is looked up as 44008
  // and opens the first address.
  if (command == cmd::kInternet) command = cmd::kWebFirst;
  for (const WebLink& w : kWebLinks) {
    if (w.command == command) return &w;
  }
  return nullptr;
}

}  // namespace corvel
