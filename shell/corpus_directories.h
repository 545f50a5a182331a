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

#include "corpus/catalogue/dir_base.h"
#include "corpus/data_folder/built_together.h"
#include "corpus/data_folder/data_problems.h"

namespace corvel {

class CorpusDirectories {
 public:
  // Takes directory 0 (created when the list is empty), records the folder
  // of path as the data folder (creating its base folder) and opens the
  // catalogue at path. On success directory 0 becomes the current and the
  // status catalogue; on failure no catalogue is current and false is
  // returned.
  //
  // The folder is then checked for files of another build (built_together.h):
  // those found are among the problems, and the searches they would answer
  // wrongly are refused on the catalogue. A tree whose links are damaged is
  // named too.
  bool open_catalogue(const std::string& path);

  // Opens the author directory beside the catalogue at catalogue_path
  // (its path without the extension + "Author.sdd") as a new entry and
  // loads its author tables, then checks it against the corpus catalogue
  // as above. False, with no author directory, when the file cannot be
  // opened.
  bool open_author_directory(const std::string& catalogue_path);
  // The author directory, when its entries open lines of the corpus
  // catalogue open beside it (null when there is none, or it belongs to
  // another build): what the title-author grid and the author browser list.
  DDir* usable_author_directory() const { return agreement_.authors_foreign.empty() ? author_ : nullptr; }
  // Which files of the data folder were built together.
  const FolderAgreement& agreement() const { return agreement_; }

  // A problem found elsewhere at start-up (the settings file, the
  // scanned-edition settings), named with the others.
  void add_problem(DataProblem problem) { problems_.push_back(std::move(problem)); }
  // Closes every directory and forgets the problems, for a fresh open.
  void close_all();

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
  // The agreement's problems from `from` on join the list, and its
  // refusals go to the open catalogues.
  void take_agreement_problems(size_t from);

  std::vector<std::unique_ptr<DDir>> directories_;
  DDir* current_ = nullptr;
  DDir* author_ = nullptr;
  DDir* status_ = nullptr;
  std::vector<DataProblem> problems_;
  FolderAgreement agreement_;
};

}  // namespace corvel
