/*
 * Opens the corpus catalogue and its author directory and gathers what went wrong into one problem
 * list. open_catalogue fills entry 0 and starts a new folder agreement; open_author_directory
 * appends an entry and adds its findings to that same agreement, so the catalogue goes first. Both
 * end in take_agreement_problems, which copies the findings and passes refusals on to the open
 * directories.
 */
#include "shell/corpus_directories.h"

#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/data_folder.h"

namespace corvel {

DDir* CorpusDirectories::directory(int i) const {
  return i >= 0 && i < count() ? directories_[static_cast<size_t>(i)].get() : nullptr;
}

bool CorpusDirectories::open_catalogue(const std::string& path) {
  // Entry 0 is reused on a later call, so opening again keeps the same DDir object.
  if (directories_.empty()) directories_.push_back(std::make_unique<DDir>());
  DDir* dir = directories_[0].get();
  // A data folder that cannot take a base folder still opens read-only;
  // only the side files written later need it.
  ensure_base_folder(folder_of(path));
  if (!dir->open(path)) {
    problems_.push_back({path, dir->open_error()});
    current_ = status_ = nullptr;
    return false;
  }
  current_ = status_ = dir;
  if (const std::string damage = dir->link_damage(); !damage.empty()) problems_.push_back({path, damage});
  agreement_ = check_by_manifest(path);
  if (!agreement_.manifest_trusted) check_corpus_by_formats(*dir, agreement_);
  take_agreement_problems(0);
  return true;
}

void CorpusDirectories::take_agreement_problems(size_t from) {
  for (size_t i = from; i < agreement_.problems.size(); ++i) problems_.push_back(agreement_.problems[i]);
  for (const char* suffix : {"", "Title"})
    if (current_ && !agreement_.refusal(suffix).empty()) current_->refuse_index(suffix);
  if (author_ && !agreement_.refusal("Author").empty()) author_->refuse_index("Author");
}

void CorpusDirectories::close_all() {
  // The raw pointers are cleared first, since emptying the list destroys the directories they
  // point to.
  current_ = author_ = status_ = nullptr;
  directories_.clear();
  problems_.clear();
  agreement_ = FolderAgreement();
}

bool CorpusDirectories::open_author_directory(const std::string& catalogue_path) {
  auto dir = std::make_unique<DDir>();
  const std::string path = author_catalogue_file(catalogue_path);
  if (!dir->open(path)) {
    problems_.push_back({path, dir->open_error()});
    return false;
  }
  dir->load_or_build();
  directories_.push_back(std::move(dir));
  // Read back from the list because dir is empty after the move; the DDir itself stays put when
  // the vector grows.
  author_ = directories_.back().get();
  if (const std::string damage = author_->link_damage(); !damage.empty()) problems_.push_back({path, damage});
  // Findings up to here were taken over earlier: with 3 of them, copying resumes at index 3 and
  // none is listed twice.
  const size_t known = agreement_.problems.size();
  if (current_ && !agreement_.manifest_trusted) check_authors_by_formats(*current_, *author_, agreement_);
  take_agreement_problems(known);
  return true;
}

void CorpusDirectories::check_indexes() {
  if (current_) {
    check_index_pair(current_->path(), "", problems_);
    check_index_pair(current_->path(), "Title", problems_);
  }
  if (author_) check_index_pair(author_->path(), "Author", problems_);
}

}  // namespace corvel
