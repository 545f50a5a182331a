#pragma once
// One search against a pair of index files: what the catalogue's full-text,
// title and author searches hand back to the shell.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/text_index.h"

namespace corvel {

// Opens the index, runs the phrase search for an already normalised term and
// closes the index again (nothing is kept, nothing is watched; the pair file
// is looked for only when the search may use it). An empty result
// with status Ok means the phrase does not occur (or the term has no units);
// any other status means the search could not run or met a corrupt file, and
// the result is empty too.
// The options (a scope, an explanation) are handed to the phrase search as
// they are (phrase_search.h).
SearchHits search_index_files(const std::string& word_file, const std::string& posting_file,
                              std::u16string_view normalised_term, const SearchOptions& options = {});

// The same search on an index that is open already (see open_indexes.h);
// the index stays open.
SearchHits search_open_index(TextIndex& index, std::u16string_view normalised_term,
                             const SearchOptions& options = {});

}  // namespace corvel
