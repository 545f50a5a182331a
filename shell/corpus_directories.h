#pragma once
// The catalogue directories the main frame has open, in opening order:
// entry 0 the corpus catalogue, entry 1 its author directory. Opening the
// corpus goes through here so that the window only shows what happened.
//
// Ownership: the list owns its directories until it is destroyed. The
// current, author and status catalogues are references into it (null when
// unset).
#include <memory>
#include <string>
#include <vector>

#include "corpus/data_folder/data_problems.h"
#include "corpus/catalogue/dir_base.h"

namespace corvel {

class CorpusDirectories {
 public:
  // Takes directory 0 (created when the list is empty), records the folder
  // of path as the data folder (creating its base folder) and opens the
  // catalogue at path. On success directory 0 becomes the current and the
  // status catalogue; on failure no catalogue is current and false is
  // returned.
  bool open_catalogue(const std::string& path);

  // Opens the author directory beside the catalogue at catalogue_path
  // (its path without the extension + "Author.sdd") as a new entry and
  // loads its author tables. False, with no author directory, when the file
  // cannot be opened.
  bool open_author_directory(const std::string& catalogue_path);

  // Opens, as a search would, the index pairs of the open catalogues (full
  // text and title of the current one, author of the author directory) and
  // records those that cannot be used.
  void check_indexes();

  // Every file the opening found missing or damaged, in the order met; a
  // catalogue or author directory that failed to open is among them with
  // DirBase::open_error() as the reason.
  const std::vector<DataProblem>& problems() const { return problems_; }

  int count() const { return static_cast<int>(directories_.size()); }
  // Null for an index out of range.
  DDir* directory(int i) const;
  DDir* current() const { return current_; }
  DDir* author_directory() const { return author_; }
  DDir* status_catalogue() const { return status_; }

 private:
  std::vector<std::unique_ptr<DDir>> directories_;
  DDir* current_ = nullptr;
  DDir* author_ = nullptr;
  DDir* status_ = nullptr;
  std::vector<DataProblem> problems_;
};

}  // namespace corvel
