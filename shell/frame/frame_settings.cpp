#include "shell/frame/frame_settings.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "corpus/data_folder/data_folder.h"
#include "shell/browse/browse_panels.h"
#include "shell/cool_bar.h"
#include "shell/device_fonts.h"
#include "shell/frame/concordance_placement.h"
#include "shell/frame/window_placement.h"
#include "shell/fshow_pane.h"
#include "shell/reading_fonts.h"
#include "shell/script_choice.h"
#include "shell/settings/installed_fonts.h"
#include "shell/settings/settings_archive.h"
#include "shell/settings/settings_location.h"
#include "shell/settings/window_state_check.h"
#include "text/file_bytes.h"

namespace corvel {

std::string settings_path_for(const QString& executable_folder) {
  std::string name = executable_path();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty()) name = "corvel";
  return choose_settings_path(executable_folder.toStdString() + "/" + name);
}

namespace {

// A rectangle the window can take: not empty, no larger than a damaged file
// could make it, and brought onto the screens there are now (a file saved
// on a monitor since unplugged, or with a larger screen, would otherwise
// open the window out of sight or past the edges).
std::optional<QRect> usable_rectangle(const WindowRectangle& r) {
  const int64_t width = int64_t{r.right} - r.left, height = int64_t{r.bottom} - r.top;
  if (width < 1 || height < 1 || width > kMaximumBarExtent * 4 || height > kMaximumBarExtent * 4) return std::nullopt;
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  return placement_on_screens(QRect(r.left, r.top, static_cast<int>(width), static_cast<int>(height)), screens);
}

// The settings record of a bar's sizes and the bar's own, field for field.
CCoolBar::StateSizes state_sizes(const BarSizes& s) {
  return {QSize(s.horizontal_width, s.horizontal_height), QSize(s.vertical_width, s.vertical_height),
          QSize(s.floating_width, s.floating_height)};
}

BarSizes bar_sizes(const CCoolBar::StateSizes& s) {
  return {s.horizontal.width(), s.horizontal.height(), s.vertical.width(),
          s.vertical.height(),  s.floating.width(),    s.floating.height()};
}

}  // namespace

FrameSettings::FrameSettings(const FrameSettingsParts& parts, const QString& settings_folder)
    : parts_(parts), folder_(settings_folder) {}

namespace {

// The settings file's records by number (1-based), as the user knows them.
constexpr const char* kRecordNames[] = {
    "版本",         "目錄條大小",     "列表條大小",     "停靠佈局",       "最小化",
    "最大化",       "視窗位置",       "目錄字型",       "標題字型",       "正文字型",
    "註文字型",     "閱讀器設置",     "註文預設展開",   "保留選項一",     "保留選項二",
    "全文檢索結果欄寬", "標題檢索結果欄寬", "著者檢索結果欄寬", "經名-著者表欄寬", "顯示的字形",
    "異文的顯示",   "檢索歷史",       "檢索上下文的位置", "掃描頁的位置",
    "只列正文"};

// A record's name, or its number for one added after this list.
std::string record_name(int record) {
  if (record >= 1 && record <= static_cast<int>(std::size(kRecordNames))) return kRecordNames[record - 1];
  return "第 " + std::to_string(record) + " 項";
}

// Which settings a damaged file still gave, for the user: records 2 to
// kept (the version is no setting), and the one from which the defaults
// stand, or the refused layout.
std::string kept_settings_text(int kept, bool layout_refused) {
  std::string names;
  for (int r = 2; r <= kept && r <= kSettingsRecordCount; ++r) {
    if (layout_refused && r == 4) continue;
    if (!names.empty()) names += "、";
    names += record_name(r);
  }
  std::string text = names.empty() ? "沒有保留任何設置" : "保留了" + names;
  if (layout_refused) text += "；停靠佈局不是視窗能用的，兩個停靠條留在原位";
  if (kept < kSettingsRecordCount) {
    const int first_lost = std::max(kept + 1, 1);
    text += "；自第 " + std::to_string(first_lost) + " 項（" + record_name(first_lost) + "）起恢復為默認值";
  }
  return text + "，下次退出時重寫";
}

}  // namespace

void FrameSettings::load() {
  if (path_.empty()) path_ = settings_path_for(folder_);
  problem_.clear();
  SettingsRecords records = capture();  // the defaults, for what the file does not hold
  // The frame's own placement is no default: a file without a rectangle
  // leaves the window where start-up puts it.
  records.window_rectangle.reset();
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path_, bytes, kMaxSettingsFileBytes)) {
    // A missing file is no error; a file too large to be one is damaged.
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
      problem_ = "設置文件無法讀取，全部設置用默認值";
      parts_.window.statusBar()->showMessage(
          QStringLiteral("設置文件%1無法讀取，全部設置用默認值").arg(QString::fromStdString(path_)), 15000);
    }
    return;
  }
  SettingsReadResult result = read_settings(bytes, records);
  layout_refused_ = false;
  apply(records, result.last_record);
  if (layout_refused_) {
    result.complete = false;
    if (result.problem.empty()) result.problem = "record 4 (docking layout) is no layout the window can take; the bars keep theirs";
  }
  if (!result.complete) {
    std::fprintf(stderr, "corvel: settings file %s: %s\n", path_.c_str(), result.problem.c_str());
    problem_ = "設置文件有損壞：" + kept_settings_text(result.last_record, layout_refused_);
    parts_.window.statusBar()->showMessage(
        QStringLiteral("設置文件%1有損壞：第%2項起有設置恢復為默認值，下次退出時重寫")
            .arg(QString::fromStdString(path_))
            .arg(layout_refused_ ? 4 : std::min(result.last_record + 1, kSettingsRecordCount)),
        15000);
  }
}

void FrameSettings::apply(const SettingsRecords& r, int last_record_read) {
  // Bars: their sizes first, as restoring the layout asks them for it.
  if (last_record_read >= 3) {
    parts_.catalogue_bar.set_sizes(state_sizes(r.catalogue_bar));
    parts_.list_bar.set_sizes(state_sizes(r.list_bar));
    restored_bar_sizes_ = std::array<BarSizes, 2>{r.catalogue_bar, r.list_bar};
  }
  // The placement before the layout, so that the layout is fitted into the
  // window it was saved with.
  zoomed_ = r.maximised != 0;
  if (r.window_rectangle) {
    if (const std::optional<QRect> rect = usable_rectangle(*r.window_rectangle)) {
      parts_.window.setGeometry(*rect);
      placement_restored_ = true;
    }
  }
  // A layout that does not check out is refused whole, and the bars stay
  // docked as created: the window's own reader would trust it blindly.
  if (last_record_read >= 4 && !r.docking_layout.empty()) {
    if (is_window_state_well_formed(r.docking_layout)) {
      parts_.window.restoreState(QByteArray(reinterpret_cast<const char*>(r.docking_layout.data()),
                              static_cast<qsizetype>(r.docking_layout.size())));
    } else {
      layout_refused_ = true;
    }
  }

  // Fonts: a face that is no longer installed falls back to the default
  // face among the installed ones.
  ReadingFonts& reading = reading_fonts();
  TFontAndColor* fonts[] = {&parts_.catalogue_font, &reading.title, &reading.body, &reading.note};
  const FontSetting* settings[] = {&r.catalogue_font, &r.title_font, &r.body_font, &r.note_font};
  for (int i = 0; i < 4; ++i) {
    if (last_record_read < 8 + i) break;
    assign_font_setting(*fonts[i], *settings[i]);
    if (!is_face_installed(fonts[i]->face)) {
      if (const std::optional<TFaceChoice> fallback = installed_default_face(parts_.font_window)) {
        fonts[i]->face = fallback->face;
        fonts[i]->charset = fallback->charset;
      }
    }
  }
  if (last_record_read >= 12) {
    parts_.reader = r.reader;
    // Before version 10002 every file said "outside reader" for PDF and
    // DjVu, chosen or not, and the desktop's default often opened no page.
    // Only a reader picked from the family's own list counts as chosen.
    if (r.version < kSettingsVersionWithPlaces) {
      if (r.reader.selected_indexes[family_index(ReaderFamily::kPdf)] < 0) parts_.reader.pdf_embedded = true;
      if (r.reader.selected_indexes[family_index(ReaderFamily::kDjvu)] < 0) parts_.reader.djvu_embedded = true;
    }
  }
  parts_.pane.formatter().settings.notes_open_by_default = r.note_default;
  reserved_options_[0] = r.reserved_option_one;
  reserved_options_[1] = r.reserved_option_two;

  // The widths: the grids take them when they are filled.
  ColumnWidthLists& widths = parts_.browse.widths();
  for (size_t kind = 0; kind < 3; ++kind) widths.results[kind] = r.result_widths[kind];
  widths.title_author = r.title_author_widths;

  // The display choices wait for the View menu; the history goes to the
  // search controls now.
  if (last_record_read >= 20) stored_script_ = static_cast<ScriptChoice>(r.display_script);
  if (last_record_read >= 21) stored_variants_ = static_cast<VariantChoice>(r.variant_choice);
  if (last_record_read >= 22) parts_.browse.restore_search_history(r.search_history);
  if (last_record_read >= 23) parts_.concordance.set_in_centre(r.concordance_place == kConcordanceInCentre);
  if (last_record_read >= 24) parts_.set_scan_split(static_cast<ScanSplit>(r.scan_split));
  if (last_record_read >= 25 && parts_.set_body_hits_only) parts_.set_body_hits_only(r.body_hits_only);
}

void FrameSettings::apply_restored_bar_sizes() {
  if (!restored_bar_sizes_) return;
  CCoolBar* bars[] = {&parts_.catalogue_bar, &parts_.list_bar};
  for (int i = 0; i < 2; ++i) {
    CCoolBar* bar = bars[i];
    const BarSizes& s = (*restored_bar_sizes_)[static_cast<size_t>(i)];
    bar->set_sizes(state_sizes(s));
    if (bar->isHidden()) continue;
    switch (bar->dock_state()) {
      case CCoolBar::DockState::kVertical: parts_.window.resizeDocks({bar}, {s.vertical_width}, Qt::Horizontal); break;
      case CCoolBar::DockState::kHorizontal: parts_.window.resizeDocks({bar}, {s.horizontal_height}, Qt::Vertical); break;
      case CCoolBar::DockState::kFloating: bar->resize(s.floating_width, s.floating_height); break;
    }
  }
  restored_bar_sizes_.reset();
}

SettingsRecords FrameSettings::capture() {
  SettingsRecords r;
  r.catalogue_bar = bar_sizes(parts_.catalogue_bar.sizes());
  r.list_bar = bar_sizes(parts_.list_bar.sizes());
  const QMainWindow& window = parts_.window;
  const QByteArray state = window.saveState();
  r.docking_layout.assign(state.begin(), state.end());
  r.minimised = window.isMinimized() ? 1 : 0;
  r.maximised = window.isMaximized() ? 1 : 0;
  if (r.minimised == 0 && r.maximised == 0) {
    const QRect g = window.geometry();
    r.window_rectangle = WindowRectangle{g.y() + g.height(), g.y(), g.x(), g.x() + g.width()};
  }
  const ReadingFonts& reading = reading_fonts();
  r.catalogue_font = font_setting_of(parts_.catalogue_font);
  r.title_font = font_setting_of(reading.title);
  r.body_font = font_setting_of(reading.body);
  r.note_font = font_setting_of(reading.note);
  r.reader = parts_.reader;
  r.note_default = parts_.pane.formatter().settings.notes_open_by_default;
  r.reserved_option_one = reserved_options_[0];
  r.reserved_option_two = reserved_options_[1];
  parts_.browse.store_column_widths();
  const ColumnWidthLists& widths = parts_.browse.widths();
  for (size_t kind = 0; kind < 3; ++kind) r.result_widths[kind] = widths.results[kind];
  r.title_author_widths = widths.title_author;
  r.display_script = static_cast<int32_t>(display_script());
  r.variant_choice = static_cast<int32_t>(parts_.pane.formatter().settings.variant_choice);
  r.search_history = parts_.browse.search().history();
  r.concordance_place = parts_.concordance.in_centre() ? kConcordanceInCentre : kConcordanceAtBottom;
  r.scan_split = parts_.scan_split();
  r.body_hits_only = parts_.body_hits_only && parts_.body_hits_only();
  return r;
}

bool FrameSettings::save() {
  if (path_.empty()) path_ = settings_path_for(folder_);
  const SettingsRecords records = capture();
  zoomed_ = records.maximised != 0;
  return save_settings_file(path_, records);
}

bool FrameSettings::save_once() {
  if (saved_) return true;
  saved_ = true;
  return save();
}

}  // namespace corvel
