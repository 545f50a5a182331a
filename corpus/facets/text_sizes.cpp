#include "corpus/facets/text_sizes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "corpus/base/run_tasks.h"
#include "corpus/base/usable_cpus.h"
#include "corpus/facets/text_size_cache.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"

namespace corvel {
namespace {

// Lists are walked in batches of about this many bytes, each batch on one
// thread into its own sizes.
constexpr uint64_t kBatchBytes = uint64_t{16} << 20;

// Adds the position counts of one list (T, then T x (id, P, P positions),
// ending at its last word) to sizes. False when it does not walk so.
bool add_list(const uint32_t* words, size_t count, std::vector<uint32_t>& sizes) {
  if (count == 0) return false;
  const uint64_t texts = words[0];
  size_t at = 1;
  int64_t last_id = -1;
  for (uint64_t k = 0; k < texts; ++k) {
    if (count - at < 2) return false;
    const uint32_t id = words[at], positions = words[at + 1];
    if (static_cast<int64_t>(id) <= last_id || id >= sizes.size() || positions > count - at - 2) return false;
    // A text's units number at most a u32's range: its sizes added up
    // cannot pass it unless the file is corrupt.
    if (sizes[id] > UINT32_MAX - positions) return false;
    sizes[id] += positions;
    last_id = id;
    at += 2 + static_cast<size_t>(positions);
  }
  return at == count;
}

}  // namespace

std::optional<TextSizes> text_sizes_from_postings(const TextIndex& index, uint32_t text_count, unsigned threads,
                                                  std::string* why) {
  auto fail = [why](const char* reason) -> std::optional<TextSizes> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!index.is_open()) return fail("the full-text index is not open");
  const std::vector<TextIndex::ListExtent> lists = index.list_extents();
  // Batches of neighbouring lists of about kBatchBytes each.
  std::vector<size_t> batch_starts{0};
  uint64_t in_batch = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].bytes == 0 || lists[i].bytes % 4 != 0) return fail("a posting list does not end where it must");
    in_batch += lists[i].bytes;
    if (in_batch >= kBatchBytes) {
      batch_starts.push_back(i + 1);
      in_batch = 0;
    }
  }
  if (batch_starts.back() != lists.size()) batch_starts.push_back(lists.size());
  const size_t batches = batch_starts.size() - 1;

  std::vector<uint32_t> sizes(text_count, 0);
  std::mutex merge;
  std::atomic<bool> bad{false};
  run_tasks(batches, std::max(1u, threads), [&](size_t b) {
    std::vector<uint32_t> local(text_count, 0);
    std::vector<uint32_t> words;
    for (size_t i = batch_starts[b]; i < batch_starts[b + 1] && !bad.load(std::memory_order_relaxed); ++i) {
      const size_t count = static_cast<size_t>(lists[i].bytes / 4);
      words.resize(count);
      if (!index.postings().read(lists[i].offset, count, words.data()) || !add_list(words.data(), count, local)) {
        bad = true;
        return;
      }
    }
    std::lock_guard hold(merge);
    for (uint32_t t = 0; t < text_count; ++t) {
      if (sizes[t] > UINT32_MAX - local[t]) {
        bad = true;
        return;
      }
      sizes[t] += local[t];
    }
  });
  if (bad) return fail("the full-text posting file cannot be read or is damaged");
  TextSizes out;
  out.of_text = std::move(sizes);
  for (uint32_t s : out.of_text) out.total += s;
  out.origin = TextSizeOrigin::kPostingFile;
  return out;
}

std::optional<TextSizes> load_text_sizes(const std::string& word_file, const std::string& posting_file,
                                         uint32_t text_count, std::string* why, bool use_store) {
  TextIndex index;
  if (index.open(word_file, posting_file) != IndexStatus::Ok) {
    if (why) *why = "the full-text index cannot be opened";
    return std::nullopt;
  }
  if (use_store) {
    SearchableTextStore store;
    if (open_searchable_text_store(store, index, posting_file) == SearchableTextStore::OpenResult::kOk &&
        store.text_count() <= text_count) {
      // The store ends at the last line with a text; the lines after it
      // have none.
      TextSizes out;
      out.of_text.resize(text_count, 0);
      for (uint32_t t = 0; t < store.text_count(); ++t) out.total += out.of_text[t] = store.length(t);
      out.origin = TextSizeOrigin::kTextStore;
      // Opening verified the table the lengths come from; a store found
      // damaged meanwhile is set aside like a missing one.
      if (!store.damaged()) return out;
    }
  }
  const std::optional<uint64_t> fingerprint = index_fingerprint(index);
  const std::string cache = fingerprint ? text_size_cache_path(posting_file, *fingerprint) : std::string();
  if (fingerprint) {
    if (std::optional<std::vector<uint32_t>> kept = read_text_size_cache(cache, *fingerprint, text_count)) {
      TextSizes out;
      out.of_text = std::move(*kept);
      for (uint32_t s : out.of_text) out.total += s;
      out.origin = TextSizeOrigin::kCacheFile;
      return out;
    }
  }
  std::optional<TextSizes> walked = text_sizes_from_postings(index, text_count, usable_cpu_count(), why);
  // A cache folder that cannot be written only costs the next run a walk.
  if (walked && fingerprint) write_text_size_cache(cache, *fingerprint, walked->of_text);
  return walked;
}

std::vector<uint64_t> group_sizes(const FacetGroups& groups, std::span<const uint32_t> sizes) {
  std::vector<uint64_t> out(groups.group_count(), 0);
  const size_t n = std::min(sizes.size(), groups.of_line.size());
  for (size_t t = 0; t < n; ++t)
    if (const uint32_t g = groups.of_line[t]; g != kNoGroup) out[g] += sizes[t];
  // Children come after their parents in tree order: adding from the last
  // group back carries every subtree up.
  for (size_t g = out.size(); g-- > 0;)
    if (const uint32_t p = groups.parents[g]; p != kNoGroup && p < g) out[p] += out[g];
  return out;
}

}  // namespace corvel
