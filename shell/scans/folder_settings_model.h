#pragma once
// What the edition folder dialog (5253) edits, without the dialog: a copy of
// the editions' folders, missing flags and start pages, the edition on show,
// and the rules of the volume list (check boxes that act on every selected
// row, start pages set for one row or all selected, the completeness
// counts). The dialog copies values in and out; apply_to writes them back.
#include <string>
#include <vector>

#include "scans/edition_info.h"

namespace corvel {

class FolderSettingsModel {
 public:
  // The editions as they stand; their per-volume lists are sized to their
  // volume counts.
  explicit FolderSettingsModel(std::vector<EditionInfo> editions);

  int edition_count() const { return static_cast<int>(editions_.size()); }
  const EditionInfo& edition(int e) const { return editions_[static_cast<std::size_t>(e)]; }
  int current_edition() const { return current_; }
  // Switches the edition on show; an index out of range does nothing.
  void select_edition(int e);

  const std::u16string& folder() const;
  void set_folder(std::u16string folder);

  // ---- the volume list of the edition on show ----
  int row_count() const;
  std::u16string row_label(int row) const;
  int start_page(int row) const;
  // The check box: on when the volume is not flagged missing.
  bool present(int row) const;
  // A click on the check box of `row`: its missing flag toggles, and when
  // the row is one of several selected rows all of them take the row's new
  // state. Returns the rows that changed.
  std::vector<int> toggle(int row, const std::vector<int>& selected_rows);
  // The rows a start page applies to after a right click on `row`: the
  // selection when it holds the row, otherwise the row alone.
  static std::vector<int> rows_acted_on(int row, const std::vector<int>& selected_rows);
  // The start page the start-page dialog opens with: the rows' common value,
  // or 1 when they differ (or there are none).
  int start_page_prefill(const std::vector<int>& rows) const;
  void set_start_page(const std::vector<int>& rows, int page);
  VolumeCounts counts() const { return volume_counts(editions_[static_cast<std::size_t>(current_)]); }

  // Copies the folder, the missing flags and the start pages of every
  // edition into `editions` (the same editions this model was made from);
  // the volume files are left for the walk that follows.
  void apply_to(std::vector<EditionInfo>& editions) const;

 private:
  EditionInfo& shown() { return editions_[static_cast<std::size_t>(current_)]; }
  const EditionInfo& shown() const { return editions_[static_cast<std::size_t>(current_)]; }
  bool valid_row(int row) const { return row >= 0 && row < row_count(); }

  std::vector<EditionInfo> editions_;
  int current_ = 0;
};

// The range a start page is kept within: a scan page from 1 on.
inline constexpr int kMinStartPage = 1;
inline constexpr int kMaxStartPage = 99999;

}  // namespace corvel
