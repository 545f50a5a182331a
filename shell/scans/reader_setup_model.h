#pragma once
// What the reader settings dialog (5241) edits, without the dialog: a copy
// of the reader configuration seen as four lists of rows. Each family's
// list shows its default reader first (when it has a path), then the
// readers the user added. The dialog copies values in and out; config()
// is the result that OK copies back.
#include <string>
#include <vector>

#include "scans/reader_config.h"

namespace corvel {

struct ReaderRow {
  std::string path;
  std::string second_field;  // the command template, for image books the version text
  bool is_default = false;
};

class ReaderSetupModel {
 public:
  explicit ReaderSetupModel(ReaderConfig config) : config_(std::move(config)) {}

  const ReaderConfig& config() const { return config_; }

  bool has_default_row(ReaderFamily family) const;
  std::vector<ReaderRow> rows(ReaderFamily family) const;
  int row_count(ReaderFamily family) const;
  // The row the family's selected index names once clamped into the list
  // (as opening a page clamps it); -1 when the list has no rows.
  int selected_row(ReaderFamily family) const;
  // Selecting a row: the default row gives -1, another row its index in the
  // family's reader list.
  void select_row(ReaderFamily family, int row);

  // The sub-dialog's OK on a row: the path and the second field of a list
  // row; of the default row only its second field, which becomes the default
  // template (the default path is the desktop's association).
  void update_row(ReaderFamily family, int row, const ReaderEntry& entry);
  // "添加": appended to the family's list when the path is not empty.
  // Returns whether it was.
  bool add_reader(ReaderFamily family, const ReaderEntry& entry);
  // "移除": a row of the reader list (the default row stays). The selected
  // index is kept as it was; where it now points past the list, it is
  // clamped when used.
  bool can_remove(ReaderFamily family, int row) const;
  void remove_row(ReaderFamily family, int row);

  // ---- PDF and DJVU: embedded or outside reader, the embedded template ----
  bool embedded(ReaderFamily family) const;
  void set_embedded(ReaderFamily family, bool embedded);
  std::string embedded_template(ReaderFamily family) const;
  void set_embedded_template(ReaderFamily family, std::string text);

 private:
  // The index into the reader list of a row; -1 for the default row or a
  // row out of range.
  int list_index(ReaderFamily family, int row) const;

  ReaderConfig config_;
};

// Whether a family can be shown in the embedded pane (PDF and DJVU).
constexpr bool can_embed(ReaderFamily family) { return family == ReaderFamily::kPdf || family == ReaderFamily::kDjvu; }

}  // namespace corvel
