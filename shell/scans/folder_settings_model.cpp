/*
 * Keeps a private copy of the editions, edits the one selected by index, and writes results back
 * only when asked. Methods taking a row test it against the volume count first: a row outside it
 * reads as an empty label, page 0 or not present, and edits skip it. A click passes through the
 * selection rule before flags change.
 */
#include "shell/scans/folder_settings_model.h"

#include <algorithm>
#include <optional>

namespace corvel {
namespace {

const std::u16string kNoFolder;

}  // namespace

FolderSettingsModel::FolderSettingsModel(std::vector<EditionInfo> editions) : editions_(std::move(editions)) {
  // Row access checks only the volume count before indexing, so the lists have to match it from
  // here on.
  for (EditionInfo& e : editions_) normalise_volume_lists(e);
  // A catalogue without editions still gets a dialog to show: one empty
  // edition stands in, and nothing of it is applied back.
  if (editions_.empty()) editions_.emplace_back();
}

void FolderSettingsModel::select_edition(int e) {
  if (e >= 0 && e < edition_count()) current_ = e;
}

const std::u16string& FolderSettingsModel::folder() const { return editions_.empty() ? kNoFolder : shown().folder; }

void FolderSettingsModel::set_folder(std::u16string folder) { shown().folder = std::move(folder); }

int FolderSettingsModel::row_count() const { return std::max(shown().volume_count, 0); }

std::u16string FolderSettingsModel::row_label(int row) const { return valid_row(row) ? volume_label(shown(), row) : u""; }

int FolderSettingsModel::start_page(int row) const {
  return valid_row(row) ? shown().start_pages[static_cast<std::size_t>(row)] : 0;
}

bool FolderSettingsModel::present(int row) const {
  return valid_row(row) && !shown().missing[static_cast<std::size_t>(row)];
}

std::vector<int> FolderSettingsModel::toggle(int row, const std::vector<int>& selected_rows) {
  if (!valid_row(row)) return {};
  // Fixed before the loop, which also flips the clicked row. With rows 2 and 4 present, 3 missing
  // and all selected, a click on 2 marks them missing and returns 2 and 4.
  const bool now_missing = !shown().missing[static_cast<std::size_t>(row)];
  std::vector<int> rows = rows_acted_on(row, selected_rows);
  std::vector<int> changed;
  for (int r : rows) {
    if (!valid_row(r)) continue;
    const auto i = static_cast<std::size_t>(r);
    if (shown().missing[i] != now_missing) {
      shown().missing[i] = now_missing;
      changed.push_back(r);
    }
  }
  return changed;
}

std::vector<int> FolderSettingsModel::rows_acted_on(int row, const std::vector<int>& selected_rows) {
  const bool in_selection = std::find(selected_rows.begin(), selected_rows.end(), row) != selected_rows.end();
  if (in_selection && selected_rows.size() > 1) {
    std::vector<int> rows = selected_rows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  }
  return {row};
}

int FolderSettingsModel::start_page_prefill(const std::vector<int>& rows) const {
  // Empty until a valid row is seen. Pages 5 and 5 give 5; 5 and 7 give 1.
  std::optional<int> common;
  for (int r : rows) {
    if (!valid_row(r)) continue;
    const int page = start_page(r);
    if (!common) common = page;
    else if (page != *common) return 1;
  }
  return common.value_or(1);
}

void FolderSettingsModel::set_start_page(const std::vector<int>& rows, int page) {
  const int kept = std::clamp(page, kMinStartPage, kMaxStartPage);
  for (int r : rows) {
    if (valid_row(r)) shown().start_pages[static_cast<std::size_t>(r)] = kept;
  }
}

void FolderSettingsModel::apply_to(std::vector<EditionInfo>& editions) const {
  const std::size_t n = std::min(editions.size(), editions_.size());
  for (std::size_t e = 0; e < n; ++e) {
    editions[e].folder = editions_[e].folder;
    editions[e].missing = editions_[e].missing;
    editions[e].start_pages = editions_[e].start_pages;
  }
}

}  // namespace corvel
