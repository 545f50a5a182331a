#include "corpus/index/catalogue_search.h"

#include <string>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/search_hits.h"

namespace corvel {
namespace {

IndexStatus search_with(DirBase& catalogue, const char* suffix, std::u16string_view term,
                        CatalogueSearchResult& result, const TextScope* scope) {
  if (catalogue.index_refused(suffix)) return IndexStatus::NotBuiltTogether;
  SearchOptions options;
  options.scope = scope;
  SearchHits hits = OpenIndexes::shared().search(index_word_file(catalogue.path(), suffix),
                                                 index_posting_file(catalogue.path(), suffix), term, options);
  result.side_file_notice = hits.side_file_notice;
  if (hits.status != IndexStatus::Ok) return hits.status;
  // An id the catalogue has no line for means the index was made for
  // another catalogue: its other ids name the wrong lines too. Ids ascend,
  // so the last one tells, before any line is touched.
  if (!hits.runs.empty() && hits.runs.back().count > 0) {
    const SearchHits::Run& last = hits.runs.back();
    const uint32_t last_id = last.words[last.heads[last.count - 1]];
    if (last_id >= static_cast<uint32_t>(catalogue.line_count())) return IndexStatus::ForeignIndex;
  }
  const int columns = catalogue.column_count();
  CatalogueSearchResult found;
  found.lines.reserve(static_cast<size_t>(hits.text_count));
  found.line_hits.reserve(static_cast<size_t>(hits.text_count));
  bool every_line_there = true;
  // The counts go to the catalogue, each line writing its own when it is
  // next read: the result's lines are not touched here.
  const bool deferred = catalogue.lines_linked();
  PendingHitCounts& pending = catalogue.pending_hit_counts();
  if (deferred) pending.reserve(static_cast<size_t>(catalogue.line_count()));
  hits.for_each([&](uint32_t id, uint32_t n) {
    TLine* line = catalogue.line(static_cast<int>(id));
    every_line_there &= line != nullptr;
    if (!line) return;
    if (deferred) pending.record(static_cast<int>(id), columns, n);
    else store_hit_column(*line, columns, n);
    found.lines.push_back(line);
    found.line_hits.push_back(n);
    found.hit_count += n;
  });
  if (!every_line_there) return IndexStatus::ForeignIndex;
  if (found.lines.empty()) return IndexStatus::Ok;
  result.text_count = static_cast<int64_t>(found.lines.size());
  result.hit_count = found.hit_count;
  // Into an empty result the lines are handed over, not copied: for a
  // common character they are millions, and a copy costs as much again as
  // the search that found them.
  if (result.lines.empty() && result.line_hits.empty()) {
    result.lines.swap(found.lines);
    result.line_hits.swap(found.line_hits);
  } else {
    result.lines.insert(result.lines.end(), found.lines.begin(), found.lines.end());
    result.line_hits.insert(result.line_hits.end(), found.line_hits.begin(), found.line_hits.end());
  }
  return IndexStatus::Ok;
}

}  // namespace

void store_hit_column(TLine& line, int column_count, uint32_t hits) { line.store_hit_count(column_count, hits); }

IndexStatus full_text_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                         const TextScope* scope) {
  return search_with(catalogue, "", term, result, scope);
}

IndexStatus title_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                         const TextScope* scope) {
  return search_with(catalogue, "Title", term, result, scope);
}

IndexStatus author_search(DirBase& catalogue, std::u16string_view term, CatalogueSearchResult& result,
                         const TextScope* scope) {
  return search_with(catalogue, "Author", term, result, scope);
}

}  // namespace corvel
