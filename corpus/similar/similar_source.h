#pragma once
// The full-text index and the searchable-text store of a catalogue as a
// long-running process (the window) keeps them for its similar searches
// and parallel passages: opened when first asked for, kept while the
// catalogue stays the same. The store is kept as KeptSearchableTextStore
// keeps it: one that is missing, stale or damaged is built in the
// background and taken up once built; until then the searches are told why
// they cannot run, never given part of the texts.
//
// Not thread-safe: one caller (the window's thread).
#include <memory>
#include <string>

#include "corpus/index/searchable_text_store_builds.h"

namespace corvel {

class TextIndex;
class SearchableTextStore;

class SimilarSource {
 public:
  SimilarSource();
  ~SimilarSource();
  SimilarSource(const SimilarSource&) = delete;
  SimilarSource& operator=(const SimilarSource&) = delete;

  struct Ready {
    TextIndex* index = nullptr;                 // null: the searches cannot run
    const SearchableTextStore* store = nullptr;  // null with index: none to use yet
    std::u16string problem;                     // why not, as the user is told
    bool usable() const { return index && store; }
  };
  Ready for_catalogue(const std::string& catalogue_path);
  // Lets go of the index and the store (the catalogue closes, perhaps to
  // be read again from changed files): the next call opens them afresh.
  void forget();

 private:
  std::string path_;
  std::unique_ptr<TextIndex> index_;
  std::unique_ptr<KeptSearchableTextStore> store_;
};

}  // namespace corvel
