#include "corpus/index/index_search.h"

#include "text/index_unit.h"

namespace corvel {

SearchHits search_open_index(TextIndex& index, std::u16string_view normalised_term, const SearchOptions& options) {
  SearchHits out;
  const bool found = index.search_counts(normalised_term, out, options);
  out.status = index.status();
  if (!found || out.status != IndexStatus::Ok) out.clear();
  return out;
}

SearchHits search_index_files(const std::string& word_file, const std::string& posting_file,
                              std::u16string_view normalised_term, const SearchOptions& options) {
  TextIndex index;
  SearchHits out;
  out.status = index.open(word_file, posting_file, TextIndex::PairFileOpening::kWhenNeeded);
  if (out.status != IndexStatus::Ok) return out;
  // The pair file is tied to the index by reading every list's head: only
  // for a search that may use it.
  if (options.use_side_data && unit_count(normalised_term) >= 2) index.open_pair_file_if_deferred();
  return search_open_index(index, normalised_term, options);
}

}  // namespace corvel
