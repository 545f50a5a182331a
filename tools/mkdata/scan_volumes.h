#pragma once
// The sample scans: printed pages of the corpus as a user's scans of the
// editions would show them. Edition 0 is written as PDF volumes (real text:
// every character and the margin page number can be read back), edition 2
// as DjVu volumes (bitonal pages through cjb2, a grey cover through c44,
// bundled by djvm, with a hidden text layer from djvused); edition 1 has
// no scans of its own, only its references and volume list.
//
// A few volumes of each edition are written, one of them deliberately
// absent and flagged missing, so that the completeness counts and the
// volume matching have something to show.
#include <string>
#include <vector>

#include "scans/edition_settings.h"
#include "tools/mkdata/build.h"
#include "tools/mkdata/progress.h"

namespace corvel::mkdata {

struct ScanVolume {
  int edition = 0;
  int volume = 0;            // 0-based
  std::string relative;      // below the edition folder
  int scan_pages = 0;        // front matter and printed pages
};

struct SampleScans {
  std::vector<ScanVolume> volumes;
  // Folder names below the scans folder, per edition ("" = no scans).
  std::string edition_folders[kSampleEditionCount];
  // Volumes (0-based) deliberately left out, per edition.
  std::vector<int> absent[kSampleEditionCount];
};

// Which volumes are written, from the layout alone (volumes without books
// are left out).
SampleScans plan_sample_scans(const PrintedBooks& books);

// Writes the planned volumes below `folder` (which exists and is empty).
// Needs a QGuiApplication. Throws WriteError when a file or a DjVu tool fails.
void write_sample_scans(const PrintedBooks& books, const SampleScans& plan, const std::string& folder,
                        Progress& progress);

// The catalogue's scanned-edition settings for these scans in `scans_folder`
// (an absolute path): the default editions with the scanned folders set and
// the absent volumes flagged missing.
EditionSettings sample_edition_settings(const PrintedBooks& books, const SampleScans& plan,
                                        const std::string& scans_folder);

}  // namespace corvel::mkdata
