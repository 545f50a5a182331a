#pragma once
// Whether the files of a data folder were built together.
//
// An index gives line numbers of the catalogue it was built from, and the
// author catalogue names lines of the corpus catalogue: another folder's
// catalogue beside this folder's index (or another author catalogue)
// answers every search with the right counts and the wrong texts, and no
// reader of a single file can tell. The builder's manifest
// (folder_manifest.h) records every file's size and head hash; a file
// that does not match it was not built with the others, and a search that
// would combine it with them is refused.
//
// A folder without a manifest (made elsewhere), or whose manifest is
// damaged or matches none of the files, is checked by what the formats
// allow: the author catalogue's references below the corpus catalogue's
// line count and naming lines of the same title, the title and author
// indexes finding a spread of lines by their own title and author. The
// searches themselves still refuse a text id past the line count.
#include <string>
#include <vector>

#include "corpus/data_folder/data_problems.h"
#include "corpus/data_folder/folder_manifest.h"

namespace corvel {

class DirBase;

struct FolderAgreement {
  ManifestRead manifest_read = ManifestRead::kMissing;
  // The manifest's word is taken: it was read and matches at least one of
  // the folder's main files. Otherwise the formats' checks apply.
  bool manifest_trusted = false;
  FolderManifest manifest;

  // Each file found not to belong with the others, with why, in words for
  // the user (the file's name first, as in "Veltar.sdc 與索引不是同一次建立的").
  std::vector<DataProblem> problems;
  // For each search whose catalogue and index pair were not built
  // together, the problem that stands in its way ("" when it may run).
  std::string full_text_refusal;
  std::string title_refusal;
  std::string author_refusal;
  // The author catalogue names lines of another corpus catalogue: its
  // lists (the title-author grid, the author browser) would open other
  // texts. "" when it belongs with it.
  std::string authors_foreign;

  // The refusal of the search in the index pair with this suffix ("" full
  // text, "Title", "Author").
  const std::string& refusal(const std::string& index_suffix) const;
  // Why a file opened later (a book text) does not belong with the folder:
  // "" when it matches the trusted manifest, or there is none to go by.
  std::string file_problem(const std::string& path) const;

  std::string data_folder;
};

// By the manifest: stamps the folder's main files (the two catalogues,
// their indexes and text stores) and compares them with it. Reads 64 KiB
// of each file; nothing is loaded.
FolderAgreement check_by_manifest(const std::string& corpus_catalogue_path);

// When the manifest is not trusted: the checks the formats allow on the
// loaded catalogues (`authors` may be null). Adds problems and refusals.
void check_by_formats(const DirBase& corpus, const DirBase* authors, FolderAgreement& agreement);
// Its two halves, for a caller that opens the catalogues one after the
// other: the corpus catalogue against its title index, and the author
// catalogue against the corpus catalogue and its own author index.
void check_corpus_by_formats(const DirBase& corpus, FolderAgreement& agreement);
void check_authors_by_formats(const DirBase& corpus, const DirBase& authors, FolderAgreement& agreement);

// Both, as start-up runs them, and the refusals set on the catalogues so
// that their searches give IndexStatus::NotBuiltTogether.
FolderAgreement check_built_together(DirBase& corpus, DirBase* authors);

}  // namespace corvel
