#pragma once
// Searchable-text stores built in the background for indexes that came
// without one (a data folder from elsewhere, or from an older builder), as
// the pair files are (pair_file_builds.h): written beside the posting file
// when its folder can be written, else in the cache folder
// (searchable_text_store_in_cache), atomically, after the same full check
// against the posting file as at build time; one build per index per
// process. Only a long-running process asks for them (the window).
#include <cstdint>
#include <memory>
#include <string>

namespace corvel {

class SearchableTextStore;
class TextIndex;

// Whether this process builds missing stores (off unless turned on).
void set_searchable_text_stores_built_in_background(bool on);

// Starts a build of the store of the catalogue's full-text index when none
// is being built; the build opens the catalogue and the index on its own.
// `fingerprint` is the index's (index_fingerprint.h), which names the store
// in the cache folder.
void build_searchable_text_store_in_background(const std::string& catalogue_path, uint64_t fingerprint);

// The path of a store built for the catalogue since the last call (then
// forgotten), empty when none is ready.
std::string take_built_searchable_text_store(const std::string& catalogue_path);

// The store of a catalogue's full-text index as a long-running process
// keeps it: opened when first asked for (beside the index, else in the
// cache folder); when there is none, or it is stale or damaged, built in
// the background and taken up once built. Until then, and whenever the
// store turns out damaged, the callers get none and read the texts.
class KeptSearchableTextStore {
 public:
  KeptSearchableTextStore();
  ~KeptSearchableTextStore();
  KeptSearchableTextStore(const KeptSearchableTextStore&) = delete;
  KeptSearchableTextStore& operator=(const KeptSearchableTextStore&) = delete;

  // The store for the catalogue, null when there is none to use yet.
  const SearchableTextStore* for_catalogue(const std::string& catalogue_path);

 private:
  void set_aside();
  std::string catalogue_path_;
  std::unique_ptr<TextIndex> index_;
  std::unique_ptr<SearchableTextStore> store_;
  bool looked_ = false;  // the files were looked for since the catalogue was named
};

}  // namespace corvel
