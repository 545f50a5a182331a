#include "index_search.h"

namespace corvel {

SearchHits search_index_files(const std::string& word_file, const std::string& posting_file,
                              std::u16string_view normalised_term) {
  SearchHits out;
  TextIndex index;
  out.status = index.open(word_file, posting_file);
  if (out.status != IndexStatus::Ok) return out;
  std::optional<PostingList> found = index.search(normalised_term);
  out.status = index.status();
  if (!found || out.status != IndexStatus::Ok) return out;
  const size_t texts = found->text_count();
  out.text_ids.resize(texts);
  out.hits.resize(texts);
  size_t k = 0;
  for (PostingList::Entry e : *found) {
    out.text_ids[k] = e.text_id;
    out.hits[k] = static_cast<uint32_t>(e.positions.size());
    out.hit_count += out.hits[k];
    ++k;
  }
  out.text_count = static_cast<int64_t>(texts);
  return out;
}

}  // namespace corvel
