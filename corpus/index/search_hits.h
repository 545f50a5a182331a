#pragma once
// What a search against a pair of index files hands back: per matching text
// its id and its number of occurrences, as views on the search's own
// entries (copying them out would cost as much as matching a common
// character).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corpus/index/index_status.h"

namespace corvel {

struct SearchHits {
  // A run of matching texts; ids ascend within and across runs (catalogue
  // order). The run's texts are the entries that start at words[heads[k]]:
  // the text's id, its occurrences, and (for a search that read them) the
  // positions, as the posting file lays them out.
  struct Run {
    const uint32_t* words = nullptr;
    const uint32_t* heads = nullptr;
    size_t count = 0;
  };

  IndexStatus status = IndexStatus::NoWordFile;
  std::vector<Run> runs;
  std::shared_ptr<const void> storage;  // keeps the runs' words and heads alive
  int64_t text_count = 0;               // shown as 篇
  int64_t hit_count = 0;                // shown as 筆; the sum of the hits
  // Once, when this search found the index's pair file damaged and set it
  // aside (the answer is the same without it): what to tell the user.
  std::string side_file_notice;

  template <typename F>
  void for_each(F&& f) const {
    for (const Run& r : runs)
      for (size_t k = 0; k < r.count; ++k) {
        const uint32_t* e = r.words + r.heads[k];
        f(e[0], e[1]);
      }
  }
  // Copies, for callers that want plain vectors.
  std::vector<uint32_t> text_ids() const {
    std::vector<uint32_t> v;
    v.reserve(static_cast<size_t>(text_count));
    for_each([&](uint32_t id, uint32_t) { v.push_back(id); });
    return v;
  }
  std::vector<uint32_t> hits() const {
    std::vector<uint32_t> v;
    v.reserve(static_cast<size_t>(text_count));
    for_each([&](uint32_t, uint32_t h) { v.push_back(h); });
    return v;
  }
  void clear() {
    runs.clear();
    storage.reset();
    text_count = hit_count = 0;
  }
};

}  // namespace corvel
