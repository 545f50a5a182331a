#include "shell/corpus_directories.h"

#include "corpus/base/catalogue_paths.h"
#include "corpus/data_folder/data_folder.h"

namespace corvel {

DDir* CorpusDirectories::directory(int i) const {
  return i >= 0 && i < count() ? directories_[static_cast<size_t>(i)].get() : nullptr;
}

bool CorpusDirectories::open_catalogue(const std::string& path) {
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
  return true;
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
  author_ = directories_.back().get();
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
