#pragma once
// How many characters each text of the full-text index holds, and each
// group of a facet: what a rate per million characters divides by.
//
// A text's size is its number of index units (index_unit.h): the positions
// the posting file records for it, one per unit of its searchable text, so
// a text's size is the sum of its position counts over every unit's list.
// The searchable-text store beside the index records each text's length
// (searchable_text_store.h); where there is no sound store, the posting
// file is walked, every list once, and the sizes are then kept in a
// checked side file in the cache folder, tied to the index by its
// fingerprint (text_size_cache.h), so that later runs read 4 bytes a text.
//
// Errors: a posting file that cannot be read, a list that does not walk as
// the format says, or a text id past `text_count` gives none, with the
// reason: no rate is then better than a wrong one.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corpus/facets/text_groups.h"

namespace corvel {

class TextIndex;

enum class TextSizeOrigin { kPostingFile, kCacheFile, kTextStore };

struct TextSizes {
  std::vector<uint32_t> of_text;  // by text id (line index); 0 for a line without a text
  uint64_t total = 0;
  TextSizeOrigin origin = TextSizeOrigin::kPostingFile;
};

// Walks every list of the open index's posting file on up to `threads`
// threads.
std::optional<TextSizes> text_sizes_from_postings(const TextIndex& index, uint32_t text_count, unsigned threads,
                                                  std::string* why = nullptr);

// The sizes of a full-text index pair: from its searchable-text store when
// one that belongs to the index opens sound (use_store), else from the size side file when one that belongs to the
// index is found, otherwise from the posting file (and the side file is
// then written, when the cache folder can be). None, with the reason, when
// the index cannot be opened or its posting file read.
std::optional<TextSizes> load_text_sizes(const std::string& word_file, const std::string& posting_file,
                                         uint32_t text_count, std::string* why = nullptr, bool use_store = true);

// Per group of a facet, the characters of all its texts (the collection
// groups include their descendants').
std::vector<uint64_t> group_sizes(const FacetGroups& groups, std::span<const uint32_t> sizes);

}  // namespace corvel
