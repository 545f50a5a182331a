#pragma once
// Builds the searchable-text store (searchable_text_store.h) of a
// catalogue's full-text index from the catalogue's stored texts, checks it
// against the posting file, and only then writes it.
//
// The texts are those the index was built from: every catalogue line whose
// column 2 holds a positive block number, that block of its book's text
// file, the text id being the line's index. Each becomes its searchable
// text (text/searchable_text.h). The check is a full cross-check: every
// (text, position, unit) of the posting file must be the store's unit at
// that place, positions ascending in each list, and the posting file's
// positions must number exactly the store's units, so that the two hold
// the same units in the same places.
#include <cstdint>
#include <string>

namespace corvel {

class DirBase;
class TextIndex;

struct StoreBuildReport {
  uint32_t texts = 0;      // texts with units
  uint64_t units = 0;      // units in all
  uint64_t bytes = 0;      // the file's size
  double build_ms = 0;     // reading and transforming the texts
  double check_ms = 0;     // the cross-check against the posting file
  double write_ms = 0;
};

// Builds, checks and writes the store of `index` (the catalogue's full-text
// index, open) to `out`, atomically. False with a message in *error when a
// text cannot be read, the check fails or the file cannot be written;
// nothing is written then.
bool build_searchable_text_store(const DirBase& catalogue, const TextIndex& index, const std::string& out,
                                 std::string* error = nullptr, StoreBuildReport* report = nullptr);

// The same from the paths alone: opens the catalogue and its full-text index
// (folder/index/stem.wdx, .ndx) first.
bool build_searchable_text_store(const std::string& catalogue_path, const std::string& out,
                                 std::string* error = nullptr, StoreBuildReport* report = nullptr);

}  // namespace corvel
