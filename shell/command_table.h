#pragma once
// The main frame's commands as data: their numbers, string-table texts,
// the menu bar, the tool bar's fourteen positions, the accelerators, and the
// rule that decides whether a command is enabled or checked in a given state
// of the frame. The window builds its menus, tool bar and actions from these
// tables and asks command_status() for every update, so the rules are
// checked here without a window.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvel {

namespace cmd {
inline constexpr int kExit = 57665;
inline constexpr int kToolBar = 59392;
inline constexpr int kStatusBar = 59393;
inline constexpr int kCatalogueBar = 41000;
inline constexpr int kListBar = 41001;
inline constexpr int kSwitchWindow = 41006;
inline constexpr int kReaderSettings = 43001;
inline constexpr int kEditionFolders = 43002;
inline constexpr int kCatalogueFont = 43005;
inline constexpr int kBodyFont = 43007;
inline constexpr int kTitleFont = 43008;
inline constexpr int kNoteFont = 43009;
inline constexpr int kFonts = 43012;
inline constexpr int kInternet = 44006;
inline constexpr int kWebSecond = 44007;
inline constexpr int kWebFirst = 44008;
inline constexpr int kAbout = 57664;
inline constexpr int kFirstText = 41014;
inline constexpr int kPreviousText = 41015;
inline constexpr int kNextText = 41016;
inline constexpr int kLastText = 41017;
inline constexpr int kNextHit = 41020;
inline constexpr int kPreviousHit = 41021;
inline constexpr int kSearch = 44015;
}  // namespace cmd

// Control ids of the two combo boxes on the tool bar.
inline constexpr int kSearchKindComboId = 1017;
inline constexpr int kSearchTermComboId = 1018;

enum class EnableRule {
  kAlways,
  kCatalogueCurrent,
  kFirstOrPrevious,  // the navigation model's can_first()
  kNextOrLast,       // the navigation model's can_next()
  kNextHit,
  kPreviousHit,
};

enum class CheckRule {
  kNone,
  kToolBarVisible,
  kStatusBarVisible,
  kCatalogueBarVisible,
  kListBarVisible,
  kTextViewShown,  // window-switch state 0
};

struct CommandInfo {
  int id;
  // The string-table entry: status-bar prompt, "\n", tool tip. Empty for
  // the commands that have none (the hit steps, the pop-up web entries).
  std::u16string_view text;
  EnableRule enable;
  CheckRule check;
};

// Every command of the frame, in string-table order.
std::span<const CommandInfo> command_table();
// Null for a number that is not a command of the frame.
const CommandInfo* find_command(int id);

// The status-bar prompt (before "\n") and the tool tip (after it).
std::u16string_view status_prompt(const CommandInfo& c);
std::u16string_view tool_tip(const CommandInfo& c);

// What the rules look at.
struct FrameState {
  bool catalogue_current = false;
  bool tool_bar_visible = true;
  bool status_bar_visible = true;
  bool catalogue_bar_visible = true;
  bool list_bar_visible = true;
  int window_switch = 0;
  bool can_first = false;
  bool can_next = false;
  bool can_next_hit = false;
  bool can_previous_hit = false;
};

struct CommandStatus {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

// Disabled and unchecked for a number that is not a command.
CommandStatus command_status(int id, const FrameState& state);

// ---- menu bar ----

struct MenuItem {
  std::u16string_view text;
  int command;
};
struct MenuPopup {
  std::u16string_view title;
  std::span<const MenuItem> items;
};
std::span<const MenuPopup> menu_bar();

// The pop-up under the fonts button's arrow, and under the web button's.
std::span<const MenuItem> font_popup();
std::span<const MenuItem> web_popup();

// ---- tool bar ----

enum class ToolKind { kButton, kSearchKindCombo, kSearchTermCombo };
struct ToolPosition {
  ToolKind kind;
  int command;        // buttons only; 0 for the combo boxes
  bool drop_down;     // the button carries a drop-down arrow
  int width;          // combo boxes: width of the placeholder in pixels
  int drop_height;    // combo boxes: how much taller the open list is
};
std::span<const ToolPosition> tool_bar();

// ---- accelerators ----

enum class AcceleratorKey { kHome, kPageUp, kPageDown, kEnd, kF3, kF4 };
struct Accelerator {
  AcceleratorKey key;
  int command;
};
std::span<const Accelerator> accelerators();

// ---- the two web addresses ----
struct WebLink {
  int command;
  std::u16string_view caption;
  std::string_view url;
};
// The addresses 44006 to 44008 open: 44006 and 44008 the first, 44007 the
// second. Null for another number.
const WebLink* web_link(int command);

}  // namespace corvel
