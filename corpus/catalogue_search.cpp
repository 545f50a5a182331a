/*
 * Runs a term against one of a catalogue's index file pairs and turns the ids found into the
 * catalogue's lines. The three public searches differ only in the suffix that picks the pair;
 * search_with does the rest. Besides filling the result, a search writes each hit count into the
 * line itself through store_hit_column, so the catalogue's lines change and a later search
 * overwrites the counts of the lines it hits again.
 */
#include "catalogue_search.h"

#include <string>

#include "corpus/catalogue_paths.h"
#include "corpus/dir_base.h"
#include "corpus/open_indexes.h"
#include "corpus/search_hits.h"

namespace corvel {
namespace {

IndexStatus search_with(DirBase& catalogue, const char* suffix, std::u16string_view term,
                        CatalogueSearchResult& result) {
  SearchHits hits = OpenIndexes::shared().search(index_word_file(catalogue.path(), suffix),
                                                 index_posting_file(catalogue.path(), suffix), term);
  if (hits.status != IndexStatus::Ok) return hits.status;
  // An id the catalogue has no line for means the index was made for
  // another catalogue: its other ids name the wrong lines too. Ids ascend,
  // so the last one tells, before any line is touched.
  if (!hits.runs.empty() && hits.runs.back().count > 0) {
    const SearchHits::Run& last = hits.runs.back();
    // heads gives the place in words where an entry starts, so the last head leads to the highest
    // id.
    const uint32_t last_id = last.words[last.heads[last.count - 1]];
    if (last_id >= static_cast<uint32_t>(catalogue.line_count())) return IndexStatus::ForeignIndex;
  }
  const int columns = catalogue.column_count();
  // Gathered apart, so that a ForeignIndex return below leaves result as the caller passed it.
  CatalogueSearchResult found;
  bool every_line_there = true;
  hits.for_each([&](uint32_t id, uint32_t n) {
    TLine* line = catalogue.line(static_cast<int>(id));
    every_line_there &= line != nullptr;
    if (!line) return;
    store_hit_column(*line, columns, n);
    found.lines.push_back(line);
    found.hit_count += n;
  });
  if (!every_line_there) return IndexStatus::ForeignIndex;
  if (found.lines.empty()) return IndexStatus::Ok;
  result.lines.insert(result.lines.end(), found.lines.begin(), found.lines.end());
  result.text_count = static_cast<int64_t>(found.lines.size());
  result.hit_count = found.hit_count;
  return IndexStatus::Ok;
}

}  // namespace

// With 5 columns the count belongs at index 5: a line of 6 values has it replaced there, while a
// line of 3 is first padded with two empty values, so that the count does not land under a real
// column.
void store_hit_column(TLine& line, int column_count, uint32_t hits) {
  const size_t n = static_cast<size_t>(column_count < 0 ? 0 : column_count);
  std::u16string count;
  for (char c : std::to_string(hits)) count += static_cast<char16_t>(c);
  if (line.value_count() > static_cast<int>(n)) {
    line.set_value(static_cast<int>(n), count);
    return;
  }
  while (line.value_count() < static_cast<int>(n)) line.append_value(u"");
  line.append_value(count);
}

IndexStatus full_text_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result) {
  return search_with(catalogue, "", term, result);
}

IndexStatus title_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result) {
  return search_with(catalogue, "Title", term, result);
}

IndexStatus author_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result) {
  return search_with(catalogue, "Author", term, result);
}

}  // namespace corvel
