/*
 * Answers one query from start to finish: it opens the index pair for this call alone, searches
 * it, and returns either complete results or a status with empty ones.
 */
#include "index_search.h"

#include "task_pool.h"

namespace corvel {

SearchHits search_index_files(const std::string& word_file, const std::string& posting_file,
                              std::u16string_view normalised_term) {
  SearchHits out;
  TaskPool::shared().wake_up();
  TextIndex index;
  out.status = index.open(word_file, posting_file);
  if (out.status != IndexStatus::Ok) return out;
  const bool found = index.search_counts(normalised_term, out.text_ids, out.hits, out.hit_count);
  // A search can fail after a good open, so the status is read again.
  out.status = index.status();
  if (!found || out.status != IndexStatus::Ok) {
    out.text_ids.clear();
    out.hits.clear();
    out.hit_count = 0;
    return out;
  }
  out.text_count = static_cast<int64_t>(out.text_ids.size());
  return out;
}

}  // namespace corvel
