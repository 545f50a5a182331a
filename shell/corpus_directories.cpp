#include "shell/corpus_directories.h"

#include "corpus/catalogue_paths.h"
#include "corpus/data_folder.h"

namespace corvel {

DDir* CorpusDirectories::directory(int i) const {
  return i >= 0 && i < count() ? directories_[static_cast<size_t>(i)].get() : nullptr;
}

bool CorpusDirectories::open_catalogue(const std::string& path) {
  if (directories_.empty()) directories_.push_back(std::make_unique<DDir>());
  DDir* dir = directories_[0].get();
  editions_.reset();
  opening_walk_ = {};
  remember_data_folder(path);
  ensure_base_folder();
  if (!dir->open(path)) {
    current_ = status_ = nullptr;
    return false;
  }
  current_ = status_ = dir;
  // The edition settings are read and the edition folders walked with the
  // catalogue; the second edition's volume codes come from the data folder.
  editions_ = std::make_unique<CatalogueEditions>(*dir);
  opening_walk_ = editions_->open_settings();
  editions_->read_volume_list(volume_list_file(data_folder()));
  return true;
}

void CorpusDirectories::close_catalogues() {
  if (editions_) editions_->close();
}

bool CorpusDirectories::open_author_directory(const std::string& catalogue_path) {
  auto dir = std::make_unique<DDir>();
  if (!dir->open(author_catalogue_file(catalogue_path))) return false;
  dir->load_or_build();
  directories_.push_back(std::move(dir));
  author_ = directories_.back().get();
  return true;
}

}  // namespace corvel
