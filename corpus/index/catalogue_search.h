#pragma once
// The three searches of a catalogue: full text and title on the corpus
// catalogue, author on the author catalogue. Each answers from the index pair
// beside the catalogue (folder/index/stem + "", "Title" or "Author").
//
// The term must already be normalised (normalise_query): that is the search
// bar's job, and the indexes hold normalised text.
//
// The index is kept open between searches (open_indexes.h) and opened
// again when its files change.
//
// On success every matching line, in catalogue order, gets its number of
// hits stored as the column value one past the catalogue's last column (the
// grid's last column) and is appended to the result; text and hit counts are
// set only when something was found. When the index cannot be opened or is
// corrupt, the result is left exactly as it was and the status tells why
// (index_status_message gives what the shell shows, if anything).
//
// A scope (null: every text) names the texts of the searched catalogue the
// search may answer with, by line index (for the author search, lines of
// the author catalogue). It is applied inside the phrase search, before any
// hit is counted: the result is the unscoped result's lines that lie in the
// scope, with the same counts, and an empty scope finds nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corpus/index/index_status.h"

namespace corvel {

class DirBase;
class TLine;

class TextScope;

struct CatalogueSearchResult {
  std::vector<TLine*> lines;  // ascending line index
  // The hits of each line of `lines`, in the same order (what the search
  // stored in the line's hit column), for the statistics of the result.
  std::vector<uint32_t> line_hits;
  int64_t text_count = 0;     // 篇
  int64_t hit_count = 0;      // 筆
  // Set when the search set a damaged pair file aside (once per file; the
  // answer is unchanged): what the status bar and the log say.
  std::string side_file_notice;
};

IndexStatus full_text_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                             const TextScope* scope = nullptr);
IndexStatus title_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                         const TextScope* scope = nullptr);
IndexStatus author_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                          const TextScope* scope = nullptr);

// The hit column: value `column_count` of the line becomes the decimal hit
// count, overwriting it when the line has more values than that, otherwise
// after padding the values with empty strings up to it.
void store_hit_column(TLine& line, int column_count, uint32_t hits);

}  // namespace corvel
