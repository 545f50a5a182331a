/*
 * Runs a parsed query on the catalogue's full-text index and turns the text ids it finds into
 * catalogue lines with their hit counts. The search happens inside the callback given to the
 * shared open indexes, which fills a local answer. That answer is checked for status, refusal and
 * ids beyond the catalogue before its lines and counts are added to the caller's result.
 */
#include "query/catalogue_query.h"

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/open_indexes.h"
#include "query/query_boundaries.h"

namespace corvel {

IndexStatus query_full_text_search(DirBase& catalogue, const Query& query, CatalogueSearchResult& result,
                                   std::u16string* refusal, const CatalogueQueryOptions& options) {
  if (catalogue.index_refused("")) return IndexStatus::NotBuiltTogether;
  StoreOrTextBoundaries bounds(options.store, &catalogue);
  QuerySearchOptions o;
  o.scope = options.scope;
  o.boundaries = &bounds;
  o.units = options.store;
  o.explain = options.explain;
  o.keep_spans = options.spans != nullptr;
  QueryResult found;
  std::string notice;
  const IndexStatus opened = OpenIndexes::shared().with_index(
      index_word_file(catalogue.path(), ""), index_posting_file(catalogue.path(), ""),
      [&](TextIndex& index) { found = search_query(index, query, o); }, &notice);
  // Set before the status is looked at, so the caller gets the notice even when the index did not
  // open.
  result.side_file_notice = notice;
  if (opened != IndexStatus::Ok) return opened;
  if (found.status != IndexStatus::Ok) return found.status;
  if (!found.refusal.empty()) {
    if (refusal) *refusal = found.refusal;
    return IndexStatus::Ok;
  }
  // An id past the catalogue's lines: the index was made for another one.
  if (!found.texts.empty() && found.texts.back() >= static_cast<uint32_t>(catalogue.line_count()))
    return IndexStatus::ForeignIndex;
  if (found.texts.empty()) return IndexStatus::Ok;
  const int columns = catalogue.column_count();
  // The counts go to the catalogue, each line writing its own when it is
  // next read, as the phrase search's do.
  const bool deferred = catalogue.lines_linked();
  PendingHitCounts& pending = catalogue.pending_hit_counts();
  if (deferred) pending.reserve(static_cast<size_t>(catalogue.line_count()));
  std::vector<TLine*> lines;
  lines.reserve(found.texts.size());
  // The two lists run side by side: hits[k] is the count for the text texts[k].
  for (size_t k = 0; k < found.texts.size(); ++k) {
    TLine* line = catalogue.line(static_cast<int>(found.texts[k]));
    if (!line) return IndexStatus::ForeignIndex;
    if (deferred) pending.record(static_cast<int>(found.texts[k]), columns, found.hits[k]);
    else store_hit_column(*line, columns, found.hits[k]);
    lines.push_back(line);
  }
  // Lines are gathered in a local list first, so an id without a line returns above with none of
  // them added here.
  result.lines.insert(result.lines.end(), lines.begin(), lines.end());
  result.line_hits.insert(result.line_hits.end(), found.hits.begin(), found.hits.end());
  result.text_count = static_cast<int64_t>(lines.size());
  result.hit_count = found.hit_count;
  if (options.line_hits) *options.line_hits = found.hits;
  // Moved last, because the hits and the total are still read from it above.
  if (options.spans) *options.spans = std::move(found);
  return IndexStatus::Ok;
}

}  // namespace corvel
