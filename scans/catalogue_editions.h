#pragma once
// The scanned editions of one catalogue: its editions, its settings file,
// the walk of its edition folders and the mappings from a line to a scan.
//
// Ownership: refers to a catalogue it does not own (which must outlive it)
// and owns the catalogue's editions. The walk's state (busy and found
// flags, collection folder, walk position, kept values) is kept in the
// catalogue itself, where the rest of the program reads it.
//
// The shell calls open_settings() right after the catalogue opened (it
// reads the .sds file and walks the folders when any is set), the corpus
// catalogue's read_volume_list() once the data folder is known, and close()
// before the catalogue goes away.
#include <string>
#include <vector>

#include "corpus/catalogue/dir_base.h"
#include "scans/edition_info.h"
#include "scans/page_lookup.h"

namespace corvel {

// What a walk of every configured edition folder ended with.
struct WalkOutcome {
  bool ok = true;            // false: an edition folder could not be entered
  std::u16string message;    // kInvalidEditionFolderMessage when !ok
  int failed_edition = -1;
  int editions_walked = 0;
  bool settings_written = false;
};

class CatalogueEditions {
 public:
  explicit CatalogueEditions(DDir& catalogue) : catalogue_(catalogue) {}

  DDir& catalogue() const { return catalogue_; }
  std::vector<EditionInfo>& editions() { return editions_; }
  const std::vector<EditionInfo>& editions() const { return editions_; }
  // Creates the default editions when the catalogue has none (done when the
  // folder settings are first opened).
  void ensure_default_editions();
  bool any_folder_set() const;

  // ---- the settings file (folder/base/stem.sds) ----
  // Reads it: the editions, the kept values, and the collection folder when
  // the catalogue has none of its own. False (the editions left as they
  // were) when it is missing or damaged; `error` says which.
  bool load_settings(std::string* error = nullptr);
  // Writes it atomically. False when the catalogue has no path or the file
  // cannot be written.
  bool save_settings() const;
  // At catalogue open: load_settings(), then walk_folders() when any
  // edition has a folder. Returns the walk's outcome (ok when nothing ran).
  WalkOutcome open_settings(std::string* error = nullptr);
  // At catalogue close: save_settings() unless the keep-settings flag is
  // set or the catalogue has no path.
  bool close();

  // Walks every configured edition folder in edition order and matches its
  // files to its volumes; writes the settings file after a complete walk
  // (unless told not to, for a look that must leave the data folder alone).
  WalkOutcome walk_folders(bool write_settings = true);

  // ---- the second edition's volume list (data folder/BrindleVeltar目錄.txt) ----
  // Fills the catalogue's volume-code map; returns the number of codes read
  // (0 when the file is missing or unreadable).
  int read_volume_list(const std::string& path);

  // ---- mappings ----
  // Line `line` of this catalogue in edition `edition` (0, 1 or 2).
  PageLookup edition_page(int line, int edition) const;
  // Line `author_line` of an author catalogue, whose column 2 names the line
  // of this (the corpus) catalogue.
  PageLookup edition_page_of_author_line(const DirBase& author_catalogue, int author_line, int edition) const;
  // kind 0 a line, kind 1 a book of a collection catalogue.
  PageLookup book_page(int kind, int index) const;

  std::vector<EditionMenuEntry> menu_entries() const { return editions_menu(editions_); }

 private:
  DDir& catalogue_;
  std::vector<EditionInfo> editions_;
};

// The reference of `line` for `edition`: its own field of the scan-reference
// column, else the first non-empty one up its parent lines (below the book),
// else down its first children. "" when none.
std::u16string edition_reference(const DirBase& catalogue, int line, int edition);

}  // namespace corvel
