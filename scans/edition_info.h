#pragma once
// The printed editions whose scans a user may own, as the corpus catalogue
// records them: name, scan folder, volumes with their missing flags and
// start pages, and the scan file matched to each volume by the last walk.
#include <string>
#include <vector>

namespace corvel {

// Strings are UTF-16; the folder is a native path ("/" separators) and each
// volume file is relative to it.
struct EditionInfo {
  std::u16string name;
  std::u16string folder;  // "" = not configured
  int volume_count = 0;
  std::vector<bool> missing;         // one per volume; true = the user lacks it
  std::vector<int> start_pages;      // one per volume; scan page of printed page 1
  std::vector<std::u16string> volume_files;  // one per volume after a walk; "" = none (not stored)

  bool operator==(const EditionInfo&) const = default;
};

inline constexpr int kEditionCount = 3;
// Edition 1 refers to its volumes by two-character codes.
inline constexpr int kCodedEdition = 1;

// The three editions a corpus catalogue starts with: every folder empty,
// nothing missing, and the start pages of each edition's printing.
std::vector<EditionInfo> default_editions();

// Missing flags and start pages sized to the volume count (new volumes are
// present and start at page 1), so that every per-volume list can be indexed
// by volume.
void normalise_volume_lists(EditionInfo& edition);

// An entry of the editions menu of the tree and the grids: one per edition
// whose folder is set, in edition order.
struct EditionMenuEntry {
  int command = 0;  // 45011 + edition
  int edition = 0;
  std::u16string caption;
};
inline constexpr int kFirstEditionCommand = 45011;
std::vector<EditionMenuEntry> editions_menu(const std::vector<EditionInfo>& editions);

// The completeness counts of the folder settings dialog.
struct VolumeCounts {
  int total = 0, present = 0, missing = 0;
};
VolumeCounts volume_counts(const EditionInfo& edition);

// The volume label of the folder settings dialog's list: the 0-based index,
// "%02d", or "%04d" when the edition has more than 1000 volumes.
std::u16string volume_label(const EditionInfo& edition, int volume);

}  // namespace corvel
