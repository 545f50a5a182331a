#include "corpus/similar/similar_search.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>

#include "corpus/base/task_pool.h"
#include "corpus/index/phrase_search.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/unit_codes.h"
#include "text/index_unit.h"

namespace corvel {
namespace {

std::u16string decimal(uint64_t n) {
  std::u16string out;
  do {
    out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n);
  return out;
}

// A piece longer than this is estimated as its rarest stretch of this
// length: the estimate of a phrase is that of its rarest pair or triple,
// so longer stretches tell nothing new, and a long query's cut then costs
// a few estimates per unit rather than one per pair of cut points.
constexpr size_t kEstimatedStretch = 6;

// The cut of the query into `pieces` runs of at least two units whose
// estimates add up to the least.
std::vector<SimilarPiece> cheapest_cut(const TextIndex& index, const std::vector<std::u16string>& units,
                                       size_t pieces) {
  const size_t m = units.size();
  auto phrase = [&](size_t i, size_t j) {
    std::u16string s;
    for (size_t k = i; k < j; ++k) s += units[k];
    return s;
  };
  // stretch[i][l]: the estimate of units [i, i + l) for l up to the stretch.
  std::vector<std::vector<uint64_t>> stretch(m);
  for (size_t i = 0; i < m; ++i) {
    stretch[i].assign(kEstimatedStretch + 1, 0);
    for (size_t l = 2; l <= kEstimatedStretch && i + l <= m; ++l) {
      const PhraseCost c = index.estimate(phrase(i, i + l));
      stretch[i][l] = c.absent ? 0 : std::max<uint64_t>(c.rarest_bytes, 1);
    }
  }
  auto estimate = [&](size_t i, size_t j) {
    const size_t l = j - i;
    if (l <= kEstimatedStretch) return stretch[i][l];
    uint64_t least = std::numeric_limits<uint64_t>::max();
    for (size_t k = i; k + kEstimatedStretch <= j; ++k) least = std::min(least, stretch[k][kEstimatedStretch]);
    return least;
  };
  constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
  // best[p][j]: the least total of p pieces covering units [0, j).
  std::vector<std::vector<uint64_t>> best(pieces + 1, std::vector<uint64_t>(m + 1, kNone));
  std::vector<std::vector<size_t>> from(pieces + 1, std::vector<size_t>(m + 1, 0));
  best[0][0] = 0;
  for (size_t p = 1; p <= pieces; ++p)
    for (size_t j = 2 * p; j <= m; ++j)
      for (size_t i = 2 * (p - 1); i + 2 <= j; ++i) {
        if (best[p - 1][i] == kNone) continue;
        const uint64_t total = best[p - 1][i] + estimate(i, j);
        if (total < best[p][j]) {
          best[p][j] = total;
          from[p][j] = i;
        }
      }
  std::vector<SimilarPiece> cut(pieces);
  size_t j = m;
  for (size_t p = pieces; p > 0; --p) {
    const size_t i = from[p][j];
    cut[p - 1].first = static_cast<uint32_t>(i);
    cut[p - 1].length = static_cast<uint32_t>(j - i);
    cut[p - 1].estimate = estimate(i, j);
    j = i;
  }
  return cut;
}

}  // namespace

size_t SimilarAnswer::text_count() const {
  size_t n = 0;
  for (size_t k = 0; k < matches.size(); ++k)
    if (k == 0 || matches[k].text != matches[k - 1].text) ++n;
  return n;
}

std::u16string similar_query_problem(size_t units, uint32_t k) {
  if (units < 2) return u"相似檢索至少要兩個字";
  if (units > kMaxSimilarUnits) return u"相似檢索的檢索詞最多" + decimal(kMaxSimilarUnits) + u"個字，現在有" + decimal(units) + u"個字";
  const uint32_t most = largest_difference_count(units);
  if (k > most)
    return decimal(units) + u"個字的檢索詞最多容許" + decimal(most) + u"個字不同（要求的是" + decimal(k) + u"個）";
  return {};
}

std::u16string similar_store_problem(bool missing, bool stale, bool damaged) {
  const std::u16string head = u"相似檢索要用全文索引旁的檢索文本（Veltar.stx）：";
  if (missing) return head + u"沒有這個檔案";
  if (stale) return head + u"它不是為這份索引建立的";
  if (damaged) return head + u"它已損壞";
  return {};
}

SimilarAnswer SimilarSearch::run(std::u16string_view normalised, MatchRule rule, const SimilarOptions& options) {
  SimilarAnswer answer;
  std::vector<std::u16string> units;
  for_each_unit(normalised, [&](size_t b, size_t l) { units.emplace_back(normalised.substr(b, l)); });
  answer.message = similar_query_problem(units.size(), rule.max_differences);
  if (!answer.message.empty()) {
    answer.status = SimilarStatus::kBadQuery;
    return answer;
  }
  if (!store_.is_open() || store_.damaged()) {
    answer.status = SimilarStatus::kNoStore;
    answer.message = similar_store_problem(!store_.is_open(), false, store_.damaged());
    return answer;
  }
  const uint32_t k = rule.max_differences;
  const size_t m = units.size();
  const WindowMatcher matcher(query_codes(store_, units), rule);
  answer.query = units;

  // The pieces, the rarest first.
  answer.pieces = k == 0 ? std::vector<SimilarPiece>{{0, static_cast<uint32_t>(m), 0, 0, false}}
                         : cheapest_cut(index_, units, k + 1);
  std::vector<size_t> order(answer.pieces.size());
  for (size_t p = 0; p < order.size(); ++p) order[p] = p;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return answer.pieces[a].estimate < answer.pieces[b].estimate; });
  auto too_common = [&](uint64_t places) {
    answer.status = SimilarStatus::kTooCommon;
    answer.message = u"檢索詞的各段在文獻中出現太多（約" + decimal(places) + u"處要核對，上限" +
                     decimal(options.most_candidates) + u"處）：請加長檢索詞或減少容許不同的字數";
    answer.matches.clear();
    return answer;
  };
  // A list's bytes hold at least four per position: an estimate past four
  // times the bound is refused before anything is read.
  uint64_t estimated = 0;
  for (const SimilarPiece& piece : answer.pieces) estimated += piece.estimate / 4;
  if (k > 0 && estimated > options.most_candidates) return too_common(estimated);

  // (text, first start) of every place a piece was found; with indels each
  // stands for the starts up to K either side.
  std::vector<std::pair<uint32_t, uint32_t>> candidates;
  uint64_t found = 0;
  SearchOptions search_options;
  search_options.scope = options.scope;
  for (size_t p : order) {
    SimilarPiece& piece = answer.pieces[p];
    std::u16string phrase;
    for (size_t u = piece.first; u < piece.first + piece.length; ++u) phrase += units[u];
    const std::optional<PostingList> list = index_.search(phrase, search_options);
    piece.searched = true;
    if (!list) {
      answer.status = SimilarStatus::kIndexFailed;
      answer.message = u"全文索引讀不出來（已損壞或記憶體不足）";
      answer.matches.clear();
      return answer;
    }
    piece.occurrences = list->total_positions();
    found += piece.occurrences;
    if (found > options.most_candidates) return too_common(found);
    for (const PostingList::Entry& e : *list)
      for (uint32_t last : e.positions) {
        // The phrase search gives the place of the piece's last unit.
        const int64_t start = int64_t{last} + 1 - piece.length - piece.first;
        const int64_t lowest = rule.indels ? -int64_t{k} : 0;
        if (start < lowest) continue;
        candidates.emplace_back(e.text_id, static_cast<uint32_t>(start + k));  // kept shifted by K: never negative
      }
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  // The texts, in runs of about equal work for the task pool.
  std::vector<size_t> text_begins;
  for (size_t c = 0; c < candidates.size(); ++c)
    if (c == 0 || candidates[c].first != candidates[c - 1].first) text_begins.push_back(c);
  text_begins.push_back(candidates.size());
  const size_t texts = text_begins.size() - 1;
  TaskPool& pool = TaskPool::shared();
  const size_t pieces = texts == 0 ? 0 : std::min(texts, pool.width() * 4);
  std::vector<std::vector<SimilarMatch>> per_piece(pieces);
  std::atomic<uint64_t> checked{0};
  std::atomic<bool> unreadable{false};
  pool.run(pieces, [&](size_t w) {
    const size_t first_text = texts * w / pieces, end_text = texts * (w + 1) / pieces;
    std::vector<Window> windows;
    std::vector<uint32_t> codes;
    uint64_t starts = 0;
    for (size_t t = first_text; t < end_text && !unreadable.load(std::memory_order_relaxed); ++t) {
      const uint32_t text = candidates[text_begins[t]].first;
      const std::optional<UnitCodes> stored = store_.units(text);
      if (!stored) {
        unreadable = true;
        return;
      }
      const size_t length = stored->size();
      copy_codes(*stored, 0, length, codes);
      windows.clear();
      // The starts each candidate allows, once each: candidates ascend, so
      // a start already checked is one below `next`.
      uint64_t next = 0;
      for (size_t c = text_begins[t]; c < text_begins[t + 1]; ++c) {
        // In start + K terms, as the candidates are kept: the starts the
        // candidate allows run K either side of it, and none before 0.
        const uint64_t shifted = candidates[c].second;
        const uint64_t low = rule.indels ? std::max<uint64_t>(shifted, 2 * k) - k : shifted;
        const uint64_t high = rule.indels ? shifted + k : shifted;
        for (uint64_t s = std::max(low, next); s <= high; ++s) {
          const uint64_t start = s - k;
          if (start >= length) break;
          matcher.windows_at(codes, static_cast<uint32_t>(start), windows);
          ++starts;
        }
        next = std::max(next, high + 1);
      }
      matcher.keep_places(windows);
      for (const Window& place : windows)
        per_piece[w].push_back({text, place, matcher.differences(codes, place)});
    }
    checked += starts;
  });
  if (unreadable || store_.damaged()) {
    answer.status = SimilarStatus::kNoStore;
    answer.message = similar_store_problem(false, false, true);
    return answer;
  }
  answer.starts_checked = checked;
  for (auto& part : per_piece)
    answer.matches.insert(answer.matches.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  return answer;
}

}  // namespace corvel
