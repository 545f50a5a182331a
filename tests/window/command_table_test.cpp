/*
 * Pins the command table and what is built on it: the texts per command, the enabled and checked
 * state worked out from a FrameState, the order of menus, tool bar and accelerators, and the
 * caption and pane wording. Everything hangs on the numeric command id, which the menus, popups,
 * tool bar and accelerators carry and find_command and command_status take. The expected values
 * are written out as literals, so a changed id, text or position in the tables has to be changed
 * here too. No window is created; the tests call the functions directly.
 */
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/frame_texts.h"

namespace corvel {
namespace {

TEST(CommandTable, EveryCommandHasItsNumberOnceAndItsStringTableText) {
  std::set<int> seen;
  // insert().second is false for an id already in the set, so a duplicate fails here with its
  // number, while the size check below catches an added or lost command.
  for (const CommandInfo& c : command_table()) EXPECT_TRUE(seen.insert(c.id).second) << c.id;
  EXPECT_EQ(seen.size(), 24u);

  // 22 of the 24 commands are listed. 41020 and 41021 must be found as well, but with empty texts.
  struct Row {
    int id;
    std::u16string_view prompt, tip;
  };
  const Row rows[] = {
      {57665, u"退出應用程序；提示保存文檔", u"退出"},
      {59392, u"顯示或隐藏工具欄", u"切換工具欄"},
      {59393, u"顯示或隐藏狀態欄", u"切換狀態欄"},
      {41000, u"顯示或隐藏目錄欄", u"目錄欄"},
      {41001, u"顯示或隐藏列表欄", u"列表欄"},
      {41006, u"在文本和内嵌閲讀器窗口之間切換", u"切換窗口"},
      {43001, u"設置閱讀器", u"設置閱讀器"},
      {43002, u"設置掃瞄本文件夾", u"文件夾"},
      {43005, u"設置目錄欄字體", u"目錄字體"},
      {43007, u"設置正文字體", u"正文字體"},
      {43008, u"設置標題字體", u"標題字體"},
      {43009, u"設置註文字體", u"註文字體"},
      {43012, u"設置字體", u"字體"},
      {44006, u"連接因特網", u"因特網"},
      {57664, u"顯示程序信息、版本號和版權", u"關於"},
      {41014, u"翻到第一篇", u"首"},
      {41015, u"翻到上一篇", u"前一篇"},
      {41016, u"翻到下一篇", u"後一篇"},
      {41017, u"翻到最後一篇", u"尾"},
      {44015, u"檢索", u"檢索"},
      {41020, u"", u""},
      {41021, u"", u""},
  };
  for (const Row& r : rows) {
    const CommandInfo* c = find_command(r.id);
    // ASSERT rather than EXPECT, because the next lines dereference c.
    ASSERT_NE(c, nullptr) << r.id;
    EXPECT_EQ(status_prompt(*c), r.prompt) << r.id;
    EXPECT_EQ(tool_tip(*c), r.tip) << r.id;
  }
  EXPECT_EQ(find_command(12345), nullptr);
}

TEST(CommandTable, EnableAndCheckRulesFollowTheFrameState) {
  FrameState none;  // no catalogue, every bar shown, text view shown
  none.catalogue_current = false;
  struct Row {
    int id;
    bool enabled_without_catalogue;
    bool enabled_with_catalogue;
  };
  // With a catalogue but nothing that can step: only the plain commands.
  const Row rows[] = {
      {cmd::kExit, true, true},          {cmd::kToolBar, true, true},      {cmd::kAbout, true, true},
      {cmd::kInternet, true, true},      {cmd::kWebFirst, true, true},     {cmd::kWebSecond, true, true},
      {cmd::kFonts, true, true},         {cmd::kSwitchWindow, true, true}, {cmd::kFirstText, false, false},
      {cmd::kLastText, false, false},    {cmd::kNextHit, false, false},    {cmd::kPreviousHit, false, false},
      {cmd::kSearch, false, true},
      {cmd::kEditionFolders, false, true},
      {cmd::kReaderSettings, true, true},
      {cmd::kCatalogueFont, true, true}, {cmd::kBodyFont, true, true},    {cmd::kTitleFont, true, true},
      {cmd::kNoteFont, true, true},
  };
  // Copied from none, so the two states differ in the catalogue alone; the stepping flags are
  // still at their defaults, which is why the first, last and hit commands stay disabled in both
  // columns.
  FrameState with = none;
  with.catalogue_current = true;
  for (const Row& r : rows) {
    EXPECT_EQ(command_status(r.id, none).enabled, r.enabled_without_catalogue) << r.id;
    EXPECT_EQ(command_status(r.id, with).enabled, r.enabled_with_catalogue) << r.id;
  }

  // The stepping rules come from the navigation model, and need a catalogue.
  with.can_first = true;
  // can_first governs both first and previous, and can_next both next and last; the hit commands
  // have a flag each, so can_next_hit leaves kPreviousHit disabled.
  EXPECT_TRUE(command_status(cmd::kFirstText, with).enabled);
  EXPECT_TRUE(command_status(cmd::kPreviousText, with).enabled);
  EXPECT_FALSE(command_status(cmd::kNextText, with).enabled);
  with.can_next = true;
  EXPECT_TRUE(command_status(cmd::kLastText, with).enabled);
  // The same flags without a catalogue enable nothing: the catalogue is a condition of its own.
  none.can_first = none.can_next = true;
  EXPECT_FALSE(command_status(cmd::kFirstText, none).enabled);
  with.can_next_hit = true;
  EXPECT_TRUE(command_status(cmd::kNextHit, with).enabled);
  EXPECT_FALSE(command_status(cmd::kPreviousHit, with).enabled);

  // Checks.
  FrameState s;
  s.list_bar_visible = false;
  s.window_switch = 1;
  EXPECT_TRUE(command_status(cmd::kToolBar, s).checked);
  EXPECT_TRUE(command_status(cmd::kCatalogueBar, s).checked);
  EXPECT_FALSE(command_status(cmd::kListBar, s).checked);
  // A hidden bar is unchecked but still checkable, unlike kAbout, which has no check state at all.
  EXPECT_TRUE(command_status(cmd::kListBar, s).checkable);
  EXPECT_FALSE(command_status(cmd::kSwitchWindow, s).checked);
  EXPECT_FALSE(command_status(cmd::kAbout, s).checkable);
  // An id outside the table yields a disabled status.
  EXPECT_FALSE(command_status(99999, s).enabled);
}

TEST(CommandTable, MenuBarToolBarAndAcceleratorsAreLaidOutInOrder) {
  // Items of all popups are flattened into one list, so one comparison covers texts, ids and
  // order; the popup titles are compared apart.
  std::vector<std::pair<std::u16string, int>> menu;
  std::vector<std::u16string> titles;
  for (const MenuPopup& p : menu_bar()) {
    titles.emplace_back(p.title);
    for (const MenuItem& i : p.items) menu.emplace_back(std::u16string(i.text), i.command);
  }
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"文件(&F)", u"視圖(&V)", u"設置(&S)", u"幫助(&H)"}));
  const std::vector<std::pair<std::u16string, int>> expected{
      {u"退出(&X)", 57665},     {u"工具欄(&T)", 59392},     {u"狀態欄(&S)", 59393},   {u"目錄欄(&D)", 41000},
      {u"列表欄(&L)", 41001},   {u"窗口切換(&W)", 41006},   {u"閱讀器(&R)", 43001},   {u"文件夾(&P)", 43002},
      {u"目錄欄字體(&F)", 43005}, {u"標題字體(&T)", 43008}, {u"正文字體(&W)", 43007}, {u"註文字體(&Z)", 43009},
      {u"關於本程序(&A)...", 57664}};
  EXPECT_EQ(menu, expected);

  auto tools = tool_bar();
  // ASSERT, since entries 0 to 13 are indexed below: eleven buttons, two combo boxes, then the
  // search button.
  ASSERT_EQ(tools.size(), 14u);
  const int buttons[] = {43001, 43002, 43012, 41000, 41006, 44006, 57664, 41014, 41015, 41016, 41017};
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(tools[i].kind, ToolKind::kButton);
    EXPECT_EQ(tools[i].command, buttons[i]);
    // Only 43012 and 44006 drop down, the buttons for fonts and for the web.
    EXPECT_EQ(tools[i].drop_down, buttons[i] == 43012 || buttons[i] == 44006) << buttons[i];
  }
  EXPECT_EQ(tools[11].kind, ToolKind::kSearchKindCombo);
  EXPECT_EQ(tools[11].width, 100);
  EXPECT_EQ(tools[12].kind, ToolKind::kSearchTermCombo);
  EXPECT_EQ(tools[12].width, 200);
  EXPECT_EQ(tools[13].command, 44015);

  std::vector<int> fonts, web;
  for (const MenuItem& i : font_popup()) fonts.push_back(i.command);
  for (const MenuItem& i : web_popup()) web.push_back(i.command);
  // Same order as the font items in the menu bar, which is not numeric: 43008 comes before 43007.
  EXPECT_EQ(fonts, (std::vector<int>{43005, 43008, 43007, 43009}));
  EXPECT_EQ(web, (std::vector<int>{44007, 44008}));
  // The web button itself opens the same address as the popup's second entry, 44008, not its
  // first.
  EXPECT_EQ(web_link(44006)->url, web_link(44008)->url);
  EXPECT_NE(web_link(44007)->url, web_link(44008)->url);
  EXPECT_EQ(web_link(57664), nullptr);

  std::vector<int> keys;
  for (const Accelerator& a : accelerators()) keys.push_back(a.command);
  // 41020 and 41021 appear in neither the menu bar nor the tool bar checked above, but they do
  // have accelerators.
  EXPECT_EQ(keys, (std::vector<int>{41014, 41015, 41016, 41017, 41020, 41021}));
}

TEST(FrameTexts, CaptionAndStatusPanes) {
  EXPECT_EQ(product_caption(), u"Veltar續Veltar全文檢索系統 1.1.2.08 版");
  // Without a catalogue the idle text is the plain ready message; a count of 0 below still gives
  // the full sentence.
  EXPECT_EQ(idle_status_text(nullptr), u"就緖");
  EXPECT_EQ(catalogue_pane_text(7), u"目録樹表：共7行");
  EXPECT_EQ(title_author_pane_text(0), u"經名-著者表：共0行");
  EXPECT_EQ(result_pane_text(u"全文檢索，明月，1篇，3筆"), u"檢索結果：全文檢索，明月，1篇，3筆");
}

}  // namespace
}  // namespace corvel
